// The seam between the run-time services and the machine, cut by concern: the Display a person
// sees and types on, and the machine's Services (printer, journal, files, clock, settings). The
// run-time services see only these two interfaces. The real display drives the terminal and the
// real services the printer destination, the journal, files and the clock; either can stand beside
// another one of the other kind (a front end of its own, a null display for printing headless), and
// tests put in-memory ones in and read what the programs did.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "record/printed_set.h"
#include "runtime/item_reader.h"
#include "runtime/screen_model.h"

namespace sumforge {

class Display {
 public:
  virtual ~Display() = default;

  // Brings the display up to date with the screen model.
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
  // Leaves the terminal as it was before the suite started. Called once, on every way out.
  virtual void restore_terminal() = 0;
};

class Services {
 public:
  virtual ~Services() = default;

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
};

// The machine a suite runs on: a display and the services beside it, which need not come from
// the same place.
struct Platform {
  Display& display;
  Services& services;
};

// Forwards every call to `target`, so that a front end or a fake that differs from it in a few
// calls derives from this and overrides only those.
class DisplayWrapper : public Display {
 public:
  explicit DisplayWrapper(Display& target) : target_(target) {}

  void show(const ScreenModel& screen) override { target_.show(screen); }
  std::optional<std::string> read_key() override { return target_.read_key(); }
  void pause(long steps) override { target_.pause(steps); }
  void restore_terminal() override { target_.restore_terminal(); }

 private:
  Display& target_;
};

// As DisplayWrapper, for the services.
class ServicesWrapper : public Services {
 public:
  explicit ServicesWrapper(Services& target) : target_(target) {}

  void program_started(std::string_view program) override { target_.program_started(program); }
  void printer_title(std::string_view title) override { target_.printer_title(title); }
  void printer_send(std::string_view bytes) override { target_.printer_send(bytes); }
  void printer_end_job() override { target_.printer_end_job(); }
  std::string last_printout() const override { return target_.last_printout(); }
  bool journal_set(const PrintedSet& set) override { return target_.journal_set(set); }
  std::unique_ptr<ByteSource> open_file(std::string_view name) override { return target_.open_file(name); }
  int seconds_since_midnight() override { return target_.seconds_since_midnight(); }
  std::optional<std::string> setting(std::string_view name) override { return target_.setting(name); }

 private:
  Services& target_;
};

// No one in front of it: shows nothing, pauses take no time, and there is no keyboard (read_key
// throws RuntimeFault("No keyboard")). For printing with no screen.
class NullDisplay : public Display {
 public:
  void show(const ScreenModel& /*screen*/) override {}
  std::optional<std::string> read_key() override;
  void pause(long /*steps*/) override {}
  void restore_terminal() override {}
};

// A machine with nothing behind it: a printer that takes every byte and keeps none, no journal, no
// files (open_file throws FileNotFound), the clock at midnight and no settings. For printing
// headless, where the run-time services keep the printed set's bytes themselves.
class NullServices : public Services {
 public:
  void program_started(std::string_view /*program*/) override {}
  void printer_send(std::string_view /*bytes*/) override {}
  void printer_end_job() override {}
  std::string last_printout() const override { return {}; }
  std::unique_ptr<ByteSource> open_file(std::string_view name) override;
  int seconds_since_midnight() override { return 0; }
  std::optional<std::string> setting(std::string_view /*name*/) override { return std::nullopt; }
};

}  // namespace sumforge
