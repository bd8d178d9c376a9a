// Writes the files that must say what the grammar says: the shell completions and the
// manual page. They are made from the command tree at build time, so they cannot drift
// from it. Usage: corvane_generate bash|zsh|fish|man OUTPUT

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "cli/grammar.hpp"
#include "command_outline.hpp"
#include "writers.hpp"

namespace argparse = corvane::argparse;

namespace {

struct Writer {
  std::string_view kind;
  std::string (*write)(const generate::CommandOutline&);
};

constexpr Writer writers[] = {
    {"bash", generate::bash_completion},
    {"zsh", generate::zsh_completion},
    {"fish", generate::fish_completion},
    {"man", generate::man_page},
};

int usage() {
  std::fputs("usage: corvane_generate bash|zsh|fish|man OUTPUT\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return usage();
  const std::string_view kind = argv[1];
  for (const Writer& writer : writers) {
    if (writer.kind != kind) continue;
    const argparse::Command root = corvane::cli_command();
    const std::string text = writer.write(generate::outline(root, root.name));
    std::FILE* file = std::fopen(argv[2], "wb");
    if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size() ||
        std::fclose(file) != 0) {
      std::fprintf(stderr, "corvane_generate: cannot write %s: %s\n", argv[2],
                   std::strerror(errno));
      return 1;
    }
    return 0;
  }
  return usage();
}
