// A school's retention of its classes: while the server runs, the classes whose newest sheet is
// older than the retention are retired, at its start and then once a day.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <thread>

#include "service/worksheet_service.h"

namespace sumforge {

class RetentionTimer {
 public:
  // Each class retired is a line on `out` (its name and how many pupils, never theirs); a fault is
  // one on `errors`, and the next day tries again.
  RetentionTimer(WorksheetService& service, int days, std::ostream& out, std::ostream& errors,
                 std::chrono::milliseconds every = std::chrono::hours(24));
  RetentionTimer(const RetentionTimer&) = delete;
  RetentionTimer& operator=(const RetentionTimer&) = delete;
  ~RetentionTimer();

 private:
  void retire_once();

  WorksheetService& service_;
  const int days_;
  std::ostream& out_;
  std::ostream& errors_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace sumforge
