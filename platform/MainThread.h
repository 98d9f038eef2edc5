#pragma once

#include <functional>

// Hands work to the main (GUI) thread from anywhere.
namespace MainThread {
bool isMainThread();
// Queues fn on the main thread's event loop and returns at once.
void post(std::function<void()> fn);
// Runs fn on the main thread and waits for it; runs it directly when already there.
void runAndWait(const std::function<void()> &fn);
}  // namespace MainThread
