#include "testrun/running/section_tracker.hpp"

#include <algorithm>

namespace corvane::testrun {
namespace {

thread_local SectionTracker* current = nullptr;

}  // namespace

void SectionTracker::start_run() {
  ++runs_;
  root_.entered_child = false;
  root_.left_for_later = false;
  open_.clear();
  entered_.clear();
  left_for_later_ = false;
  unwound_ = false;
}

bool SectionTracker::enter(std::string_view name) {
  Node* const parent = innermost();
  const auto found =
      std::find_if(parent->children.begin(), parent->children.end(),
                   [&](const std::unique_ptr<Node>& child) { return child->name == name; });
  Node* child = nullptr;
  if (found != parent->children.end()) {
    child = found->get();
  } else {
    child = parent->children.emplace_back(std::make_unique<Node>()).get();
    child->name = std::string(name);
  }
  if (child->done) return false;
  if (parent->entered_child) {
    parent->left_for_later = true;
    left_for_later_ = true;
    return false;
  }
  parent->entered_child = true;
  child->entered_child = false;
  child->left_for_later = false;
  open_.push_back(child);
  entered_.push_back(child);
  return true;
}

void SectionTracker::leave(bool unwinding) {
  if (open_.empty()) return;
  Node* const node = open_.back();
  open_.pop_back();
  // A failure that left the section before it entered anything inside would stop every
  // later run at the same place: the section is over. One that came after an inner
  // section may have kept later ones from being reached: those get their run.
  if (unwinding ? !node->entered_child : !node->left_for_later) node->done = true;
  // What stood after the failure, in this section or around it, was never reached.
  if (unwinding) unwound_ = true;
  if (node->left_for_later) innermost()->left_for_later = true;
}

bool SectionTracker::entered_one_not_done() const {
  return std::any_of(entered_.begin(), entered_.end(),
                     [](const Node* node) { return !node->done; });
}

std::string SectionTracker::path() const {
  if (entered_.empty()) return {};
  std::string text(case_name_);
  for (const Node* node : entered_) {
    text += " / ";
    text += node->name;
  }
  return text;
}

SectionTracker* current_section_tracker() { return current; }

SectionTrackerScope::SectionTrackerScope(SectionTracker* tracker) : previous_(current) {
  current = tracker;
}

SectionTrackerScope::~SectionTrackerScope() { current = previous_; }

std::string section_line() {
  if (current == nullptr) return {};
  std::string path = current->path();
  if (path.empty()) return {};
  return "section: " + path + "\n";
}

}  // namespace corvane::testrun
