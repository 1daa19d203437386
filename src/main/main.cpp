/*
 * Program entry point: hands all control to start_application.
 */
#include "src/shell/start_application.hpp"

int main() { zek::shell::start_application(); }
