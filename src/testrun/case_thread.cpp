#include "testrun/case_thread.hpp"

#include <string>
#include <utility>

namespace testrun {

struct CaseThread::Start {
  std::string name;
  std::function<void()> work;
};

namespace {

// The kernel keeps 15 bytes of a thread name; cutting inside a UTF-8 character
// would leave a broken one behind.
std::string system_thread_name(std::string_view name) {
  constexpr std::size_t kept = 15;
  if (name.size() <= kept) return std::string(name);
  std::size_t cut = kept;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return std::string(name.substr(0, cut));
}

}  // namespace

CaseThread::CaseThread(std::string_view name, std::function<void()> work) {
  auto start = std::make_unique<Start>(Start{system_thread_name(name), std::move(work)});
  pthread_attr_t attributes;
  ::pthread_attr_init(&attributes);
  ::pthread_attr_setstacksize(&attributes, case_stack_size);
  start_error_ = ::pthread_create(
      &thread_, &attributes,
      [](void* argument) -> void* {
        const std::unique_ptr<Start> start(static_cast<Start*>(argument));
        ::pthread_setname_np(::pthread_self(), start->name.c_str());
        start->work();
        return nullptr;
      },
      start.get());
  ::pthread_attr_destroy(&attributes);
  if (start_error_ == 0) {
    start.release();  // owned by the new thread now
    joinable_ = true;
  }
}

CaseThread::~CaseThread() { join(); }

void CaseThread::join() {
  if (!joinable_) return;
  ::pthread_join(thread_, nullptr);
  joinable_ = false;
}

}  // namespace testrun
