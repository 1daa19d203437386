#pragma once
// The one curl multi loop of the process, on a thread of its own started on first use.

#include <memory>

#include "platform/http/transfer.hpp"

namespace zek::http {

// Hands a prepared transfer to the loop, from any thread.
void start_transfer(std::unique_ptr<Transfer> transfer);

}  // namespace zek::http
