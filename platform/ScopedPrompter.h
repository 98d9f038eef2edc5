#pragma once

#include "platform/Prompter.h"

// Installs a prompter for the lifetime of a scope and restores the previous one.
class ScopedPrompter {
 public:
  explicit ScopedPrompter(Prompter *prompter) : previous_(Prompter::setShared(prompter)) {}
  ~ScopedPrompter() { Prompter::setShared(previous_); }
  ScopedPrompter(const ScopedPrompter &) = delete;
  ScopedPrompter &operator=(const ScopedPrompter &) = delete;

 private:
  Prompter *previous_;
};
