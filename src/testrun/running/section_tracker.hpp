#pragma once
// Which sections of a case a run of its body enters: one leaf per run, from the top,
// until every leaf has run.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::testrun {

/// The sections of one case, as its runs discover them. A run enters, at each level, the
/// first section not done yet, and skips its siblings for later runs; a section is done
/// once a run left it with nothing inside it left for later, or once a failure left it
/// before it entered anything inside. Every run thus finishes at least one section, and
/// the case is over when a run left nothing for later and no failure kept it from
/// seeing what stands after a section (a failure cuts its run short: the next run,
/// skipping what is done, reaches further).
class SectionTracker {
 public:
  /// Allocates nothing until a section is reached: most cases have none.
  explicit SectionTracker(std::string_view case_name) : case_name_(case_name) {}

  /// Before each run of the body.
  void start_run();
  /// A section named `name` is reached; true when this run enters it.
  bool enter(std::string_view name);
  /// The innermost entered section is left, by an exception when `unwinding`.
  void leave(bool unwinding);
  /// After a run: whether another one is needed.
  bool more_runs() const {
    return left_for_later_ || unwound_ || (!entered_.empty() && entered_one_not_done());
  }
  /// "case / outer / inner": the case and the sections this run entered so far, in
  /// order; empty when it entered none.
  std::string path() const;
  std::size_t runs() const { return runs_; }

  /// Sections that change from run to run (a name made of a counter) could need runs
  /// without end: the case stops after this many.
  static constexpr std::size_t run_limit = 10'000;

 private:
  struct Node {
    std::string name;
    bool done = false;
    bool entered_child = false;   ///< this run entered one of its children
    bool left_for_later = false;  ///< this run skipped a child that is not done
    std::vector<std::unique_ptr<Node>> children;
  };
  Node* innermost() { return open_.empty() ? &root_ : open_.back(); }
  bool entered_one_not_done() const;

  std::string_view case_name_;  ///< the descriptor's, which outlives the run
  Node root_;
  std::vector<Node*> open_;     ///< each section open now, outermost first
  std::vector<Node*> entered_;  ///< the sections this run entered, outermost first
  bool left_for_later_ = false;
  bool unwound_ = false;  ///< a failure left a section: sections after it went unseen
  std::size_t runs_ = 0;
};

/// The tracker of the case whose own thread calls; null on any other thread.
SectionTracker* current_section_tracker();

/// Makes `tracker` the calling thread's while alive.
class SectionTrackerScope {
 public:
  explicit SectionTrackerScope(SectionTracker* tracker);
  ~SectionTrackerScope();
  SectionTrackerScope(const SectionTrackerScope&) = delete;
  SectionTrackerScope& operator=(const SectionTrackerScope&) = delete;

 private:
  SectionTracker* previous_;
};

/// "section: case / outer / inner" and a line end, for a failure's message, when the
/// calling thread's case is in a run that entered sections; else empty.
std::string section_line();

}  // namespace corvane::testrun
