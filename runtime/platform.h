// The seam between the run-time services and the machine. The services see only this interface:
// the real one drives the terminal, the printer destination, files and the clock; tests put in an
// in-memory one and read what the programs did.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "record/printed_set.h"
#include "runtime/item_reader.h"
#include "runtime/screen_model.h"

namespace sumforge {

class Platform {
 public:
  virtual ~Platform() = default;

  // Brings the terminal up to date with the screen model.
  virtual void show(const ScreenModel& screen) = 0;
  // One key as text; nullopt when none is waiting. Programs poll in loops, so a poll that finds no
  // key while the screen is as it was at the last one that found none may wait until a key, a
  // signal or a resize comes; any other poll returns at once. Keys are
  // code-page-437 characters, "\r" for RETURN, "\b" for Backspace, "\x1b" for Escape, and for
  // function keys, arrows and other sequences a text starting with a NUL byte. Throws RuntimeFault
  // when the keyboard input has ended and Interrupted when the user breaks off.
  virtual std::optional<std::string> read_key() = 0;
  // Waits `steps` steps of a counting-loop pause. Throws Interrupted when the user breaks off.
  virtual void pause(long steps) = 0;

  // Called by the driver when each program starts, before it runs.
  virtual void program_started(std::string_view program) = 0;

  // The title of the printed set that is beginning, for printouts that keep one (a PDF's).
  virtual void printer_title(std::string_view /*title*/) {}
  // Sends bytes to the printer. Throws RuntimeFault on a printer fault.
  virtual void printer_send(std::string_view bytes) = 0;
  // Ends the printed set of the program that is ending: closes what it opened and makes its
  // output final. Throws RuntimeFault when that fails.
  virtual void printer_end_job() = 0;
  // Where the last finished set went, for the user to find it; empty when nothing was printed.
  virtual std::string last_printout() const = 0;
  // Adds an ended printed set to the journal, stamped with the time. Never throws: returns false
  // when the journal could not be written. A machine without a journal keeps nothing.
  virtual bool journal_set(const PrintedSet& /*set*/) { return true; }

  // Opens a file of the current directory for reading (exact name, else one whose name matches
  // without regard to case). Throws RuntimeFault("File not found: NAME") when there is none.
  virtual std::unique_ptr<ByteSource> open_file(std::string_view name) = 0;

  virtual int seconds_since_midnight() = 0;
  // A setting's value (an environment variable), nullopt when unset.
  virtual std::optional<std::string> setting(std::string_view name) = 0;

  // Leaves the terminal as it was before the suite started. Called once, on every way out.
  virtual void restore_terminal() = 0;
};

}  // namespace sumforge
