#pragma once
// The window shell over GTK 3 and WebKitGTK: the one header its users include.

#include "platform/window_shell/app.hpp"
#include "platform/window_shell/call.hpp"
#include "platform/window_shell/error.hpp"
#include "platform/window_shell/window.hpp"
