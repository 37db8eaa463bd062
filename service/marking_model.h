// The digits' model the marking reads with: the one installed with the suite, or the school's own
// once it has been retrained on the digits its teachers confirmed.
#pragma once

#include <cstddef>
#include <filesystem>

#include "journal/journal.h"
#include "scan/digit_model.h"

namespace sumforge {

// Beside the journal at `journal`.
std::filesystem::path school_digit_model(const std::filesystem::path& journal);

// The school's model when there is one, else the installed one. Throws std::runtime_error when
// neither can be read.
scan::DigitModel marking_model(const std::filesystem::path& journal);

// The school's model trained again: the digits the installed model was trained on (scan/
// training_digits.h, from `handwritten_digits`) and every digit the journal keeps. Returns how many the journal gave.
// Throws std::runtime_error, JournalError.
std::size_t retrain_digit_model(Journal& journal, const std::filesystem::path& handwritten_digits,
                                const std::filesystem::path& school_model);

}  // namespace sumforge
