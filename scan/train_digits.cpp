// Trains the digits' model when the suite is built: train_digits DIGITS.PNG MODEL, from the
// training part of the digits (the held-out part is left for the tests).
#include <exception>
#include <iostream>

#include "scan/digit_model.h"
#include "scan/training_digits.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: train_digits DIGITS.PNG MODEL\n";
    return 2;
  }
  try {
    sumforge::scan::DigitModel::train(sumforge::scan::training_digits(argv[1])).save(argv[2]);
  } catch (const std::exception& failure) {
    std::cerr << "train_digits: " << failure.what() << '\n';
    return 1;
  }
  return 0;
}
