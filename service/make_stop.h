// Ending a long make before it is done: the server's stop asks a make between the sheets it draws
// and the pages it typesets, so that a stop does not wait for a set no one will fetch.
#pragma once

#include <functional>
#include <stdexcept>

namespace sumforge {

// Asked between a make's steps: true ends the make there, with nothing journaled.
using StopAsked = std::function<bool()>;

class MakeStopped : public std::runtime_error {
 public:
  MakeStopped() : std::runtime_error("the server is stopping: the set was not made") {}
};

// Throws MakeStopped when `stop` asks to; nothing without a `stop`.
inline void stop_here_if_asked(const StopAsked& stop) {
  if (stop && stop()) throw MakeStopped();
}

}  // namespace sumforge
