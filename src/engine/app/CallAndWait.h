#pragma once
#include <QObject>
#include <functional>

namespace kestrava {

// Runs work on the thread of context (the main thread) and waits until it
// has run: how a worker hands something to the main thread and takes the
// answer. The main thread must never wait for a worker meanwhile.
void CallAndWait(QObject* context, const std::function<void()>& work);

}  // namespace kestrava
