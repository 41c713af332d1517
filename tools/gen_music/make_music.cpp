// Writes the game's three music tracks as standard MIDI files. Usage: make_music OUTDIR.
#include <cstdio>
#include <exception>
#include <string>

#include "Compositions.h"
#include "SmfWriter.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_music OUTDIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  try {
    // All three songs are composed before the first file is opened, so an exception while
    // composing leaves the files already in the directory untouched.
    const struct {
      const char* name;
      std::vector<uint8_t> bytes;
    } tracks[] = {
        {"odn201.mid", music::ComposeOdn201()},
        {"odn202.mid", music::ComposeOdn202()},
        {"odn203.mid", music::ComposeOdn203()},
    };
    for (const auto& t : tracks) {
      // The first failed write ends the run with status 1; songs written before it stay on disk.
      if (!music::WriteFile(dir + "/" + t.name, t.bytes)) {
        std::fprintf(stderr, "make_music: cannot write %s/%s\n", dir.c_str(), t.name);
        return 1;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_music: %s\n", e.what());
    return 1;
  }
  return 0;
}
