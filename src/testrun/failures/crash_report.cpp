#include "testrun/failures/crash_report.hpp"

#include <string.h>

#include "testrun/capture/captured_output.hpp"
#include "testrun/files/output_writer.hpp"
#include "testrun/files/report_descriptors.hpp"
#include "text/decimal_digits.hpp"

namespace corvane::testrun {
namespace {

// The reason's pieces in their order, the number written without formatting first; the
// console report and a document's ending both read them this way.
template <class Use>
void for_each_piece(const Reason& reason, Use&& use) {
  use(reason.lead);
  if (reason.number) {
    text::DigitBuffer digits;
    use(text::signed_decimal_digits(*reason.number, digits));
  }
  use(reason.between);
  use(reason.detail);
  use(reason.close);
}

// Where the report goes, and the table it reads.
class ReportWriter {
 public:
  // A case that closed the report's descriptor (close_range) and then crashed still gets
  // its report, when the descriptor can be put back (async-signal-safe).
  explicit ReportWriter(const RunSession& session) : fd_(session.crash_fd), cases_(session.cases) {
    restore_report_descriptor(fd_);
  }

  void put(std::string_view text) const { write_all(fd_, text); }

  void put_reason(const Reason& reason) const {
    for_each_piece(reason, [this](std::string_view piece) { put(piece); });
  }

  void put_helper_outputs(const CaseDescriptor* descriptor, bool with_headings) const {
    for (std::size_t i = cases_.case_places(); i < cases_.all_places(); ++i) {
      const CapturedOutput* output = cases_[i].output.load();
      if (cases_[i].descriptor.load() != descriptor || output == nullptr || output->empty())
        continue;
      if (with_headings) {
        put("---- ");
        put(descriptor->name);
        put(" output so far (helper thread) ----\n");
      }
      output->write_to(fd_);
      if (with_headings) put("\n");
    }
  }

  // Cases first, then their outputs: the names are the part that must get out even if
  // reading an output goes wrong. The case whose thread ended the process, if one did,
  // comes first in both.
  void put_console_report(const Reason& reason, const CaseDescriptor* first) const {
    put("\nerror: ");
    put_reason(reason);
    put(" ended the process while these cases were running:\n");
    if (first != nullptr) put_name(*first);
    for (std::size_t i = 0; i < cases_.case_places(); ++i) {
      const CaseDescriptor* descriptor = cases_[i].descriptor.load();
      if (descriptor != nullptr && descriptor != first) put_name(*descriptor);
    }
    if (first != nullptr) put_case_outputs(*first);
    for (std::size_t i = 0; i < cases_.case_places(); ++i) {
      const CaseDescriptor* descriptor = cases_[i].descriptor.load();
      if (descriptor != nullptr && descriptor != first) put_case_outputs(*descriptor);
    }
  }

  void put_name(const CaseDescriptor& descriptor) const {
    put("    ");
    put(descriptor.name);
    put("\n");
  }

  // The case's own output, from its place if it still holds one, then its helpers'.
  void put_case_outputs(const CaseDescriptor& descriptor) const {
    for (std::size_t i = 0; i < cases_.case_places(); ++i) {
      if (cases_[i].descriptor.load() != &descriptor) continue;
      const CapturedOutput* output = cases_[i].output.load();
      if (output != nullptr && !output->empty()) {
        put("---- ");
        put(descriptor.name);
        put(" output so far ----\n");
        output->write_to(fd_);
        put("\n");
      }
      break;
    }
    put_helper_outputs(&descriptor, true);
  }

  // The parent knows the signal or exit status already; it needs the output and, when
  // the process did not end by a signal of its own, why.
  void put_parent_report(const Reason& reason, ParentNeeds needs) const {
    put({&crash_tag, 1});
    for (std::size_t i = 0; i < cases_.case_places(); ++i) {
      const CaseDescriptor* descriptor = cases_[i].descriptor.load();
      const CapturedOutput* output = cases_[i].output.load();
      if (descriptor == nullptr || output == nullptr) continue;
      output->write_to(fd_);
      put_helper_outputs(descriptor, false);
    }
    if (needs == ParentNeeds::OutputOnly) return;
    put("\n");
    put_reason(reason);
    put("\n");
  }

 private:
  int fd_;
  const RunningCaseTable& cases_;
};

// What a document is told about the ending: the reason's own words when they are the
// runner's, `summary` when they would carry text of the case's; in either case only
// printable ASCII without markup, which any format can show as it is.
class Ending {
 public:
  explicit Ending(const Reason& reason) {
    if (!reason.summary.empty()) {
      add(reason.summary);
      return;
    }
    for_each_piece(reason, [this](std::string_view piece) { add(piece); });
  }
  std::string_view text() const { return {text_, size_}; }

 private:
  void add(std::string_view piece) {
    for (const char c : piece) {
      if (size_ == sizeof text_) return;
      const bool plain =
          c >= 0x20 && c <= 0x7E && c != '&' && c != '<' && c != '>' && c != '"' && c != '\'';
      text_[size_++] = plain ? c : '?';
    }
  }
  char text_[192];
  std::size_t size_ = 0;
};

}  // namespace

void write_crash_report(const RunSession& session, const Reason& reason, ParentNeeds parent_needs,
                        const CaseDescriptor* ending_case) noexcept {
  const ReportWriter writer(session);
  if (session.audience == ReportAudience::Console) {
    writer.put_console_report(reason, ending_case);
    if (session.document != nullptr) session.document->process_ending(Ending(reason).text());
  } else {
    writer.put_parent_report(reason, parent_needs);
  }
}

std::string_view signal_description(int number) {
  const char* description = ::sigdescr_np(number);
  return description != nullptr ? description : "unknown signal";
}

}  // namespace corvane::testrun
