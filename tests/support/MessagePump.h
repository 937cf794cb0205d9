#pragma once

#include <functional>

namespace vorn_test
{
/** Delivers every message already posted (asynchronous clicks, text changes, change broadcasts) and what they post in
    turn, then returns. */
void pumpMessages();

/** Runs the message loop until `done` holds or `timeoutMs` passes: for what a window system delivers in its own
    time, such as the keyboard focus of a window that has just opened. True when `done` held. */
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 3000);
} // namespace vorn_test
