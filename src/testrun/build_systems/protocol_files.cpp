/*
 * Opens the files named in the environment and turns a failure into one error line with the path,
 * the variable and the system's reason. The constructor leaves that line in refusal_; later
 * failures come back as return values, where nullopt means success or that no such file was asked
 * for. The environment is held by reference, so it must outlive this object.
 */
#include "testrun/build_systems/protocol_files.hpp"

#include <string_view>

#include "testrun/text_helpers/display_text.hpp"
#include "testrun/text_helpers/error_text.hpp"

namespace corvane::testrun {
namespace {

std::string cannot_write(const char* variable, std::string_view what, const std::string& path,
                         const std::string& why) {
  return "cannot write the " + std::string(what) + " '" + display_text(path) + "' (" + variable +
         "): " + why;
}

}  // namespace

ProtocolFiles::ProtocolFiles(const RunnerEnvironment& environment, const ReportSettings& report)
    : environment_(environment) {
  if (environment.xml_output_file) {
    junit_file_.emplace(*environment.xml_output_file, report);
    if (junit_file_->failed()) {
      refusal_ = cannot_write(xml_output_file_variable, "JUnit file", *environment.xml_output_file,
                              junit_file_->error_description());
      // premature_exit_ stays empty on this path, so remove_premature_exit_file() later has
      // nothing to remove and returns nullopt.
      return;
    }
  }
  if (environment.premature_exit_file) {
    premature_exit_.emplace(*environment.premature_exit_file);
    if (const int error = premature_exit_->error()) {
      refusal_ = cannot_write(premature_exit_file_variable, "premature exit file",
                              *environment.premature_exit_file, error_text(error));
    }
  }
}

void ProtocolFiles::restart_junit_file(const ReportSettings& report) {
  // emplace destroys the previous JunitFile before it builds the next one. refusal_ is not touched
  // here, so a failed reopening shows through junit_failure() instead.
  if (junit_file_) junit_file_.emplace(*environment_.xml_output_file, report);
}

std::optional<std::string> ProtocolFiles::junit_failure() const {
  if (!junit_file_ || !junit_file_->failed()) return std::nullopt;
  return cannot_write(xml_output_file_variable, "JUnit file", *environment_.xml_output_file,
                      junit_file_->error_description());
}

std::optional<std::string> ProtocolFiles::remove_premature_exit_file() const {
  if (!premature_exit_) return std::nullopt;
  if (const int error = premature_exit_->remove()) {
    return "cannot remove the premature exit file '" + display_text(premature_exit_->path()) +
           "' (" + premature_exit_file_variable + "): " + error_text(error);
  }
  return std::nullopt;
}

}  // namespace corvane::testrun
