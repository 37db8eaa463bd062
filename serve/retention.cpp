#include "serve/retention.h"

#include <exception>

namespace sumforge {

RetentionTimer::RetentionTimer(WorksheetService& service, int days, std::ostream& out, std::ostream& errors,
                               std::chrono::milliseconds every)
    : service_(service), days_(days), out_(out), errors_(errors) {
  // At the start whatever comes next, then after each wait.
  thread_ = std::thread([this, every] {
    for (;;) {
      retire_once();
      std::unique_lock lock(mutex_);
      if (wake_.wait_for(lock, every, [this] { return stopping_; })) return;
    }
  });
}

RetentionTimer::~RetentionTimer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void RetentionTimer::retire_once() {
  try {
    for (const auto& [name, pupils] : service_.retire_idle_classes(days_)) {
      out_ << "Retired class " << name << ": no sheet in " << days_ << " days; " << pupils
           << (pupils == 1 ? " pupil" : " pupils") << " erased" << std::endl;
    }
  } catch (const std::exception& fault) {
    errors_ << "sumforge serve: the classes past the retention were not retired: " << fault.what() << std::endl;
  }
}

}  // namespace sumforge
