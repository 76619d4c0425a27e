// argv_dump: writes how it was started to the file named by $DL_ARGV_DUMP, as
// NUL-terminated fields: working folder, uid, gid, $HOME, then every argv entry.
// The file appears complete (written aside, then renamed). Exits 0 when it was written.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  const char* target = std::getenv("DL_ARGV_DUMP");
  if (target == nullptr) return 2;
  char cwd[4096];
  const char* home = std::getenv("HOME");
  std::string out;
  for (std::string field :
       {std::string(getcwd(cwd, sizeof cwd) ? cwd : ""), std::to_string(getuid()),
        std::to_string(getgid()), std::string(home ? home : "")}) {
    out += field;
    out.push_back('\0');
  }
  for (int i = 0; i < argc; ++i) {
    out += argv[i];
    out.push_back('\0');
  }
  // Written aside and renamed, so a reader never sees half a report.
  std::string part = std::string(target) + ".part";
  FILE* file = std::fopen(part.c_str(), "wb");
  if (file == nullptr) return 3;
  bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
  return std::fclose(file) == 0 && written && std::rename(part.c_str(), target) == 0 ? 0 : 3;
}
