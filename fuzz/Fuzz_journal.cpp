// The journal reader and the undo's reading of a journal on any bytes: every line is either
// understood or told as a problem, in order, and nothing else happens to the bytes.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/JournalFormat.h"
#include "engine/Undo.h"

namespace {

std::string g_folder = "/tmp/fuzz-journal-XXXXXX";

/// A file of this process's own, written again for each input (the reader takes a path), and
/// removed with its folder when the process ends.
const std::string& InputPath() {
    static const std::string path = [] {
        if (::mkdtemp(g_folder.data()) == nullptr) {
            std::abort();
        }
        std::atexit([] {
            std::remove((g_folder + "/input.tsv").c_str());
            ::rmdir(g_folder.c_str());
        });
        return g_folder + "/input.tsv";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = InputPath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
        std::abort();
    }
    std::string error;
    const auto contents = tessavo::journal::ReadJournal(path, &error);
    if (!contents) {
        std::abort();  // the file is there: it reads, whatever it holds
    }
    // One line or one problem for each line of the file, the last one even without its newline;
    // a first line that is not a journal's is both.
    std::size_t lines = 0;
    for (std::size_t i = 0; i < size; ++i) {
        lines += data[i] == '\n' ? 1 : 0;
    }
    if (size > 0 && data[size - 1] != '\n') {
        ++lines;
    }
    const auto& first = contents->Lines;
    const bool foreignStart = !first.empty() && first.front().Number == 1 &&
                              !(first.front().Kind == "journal" &&
                                first.front().Fields[0] == tessavo::journal::Signature);
    if (contents->Lines.size() + contents->Problems.size() != lines + (foreignStart ? 1 : 0)) {
        std::abort();
    }
    std::size_t previous = 0;
    for (const tessavo::journal::Line& line : contents->Lines) {
        if (line.Number <= previous || line.Number > lines) {
            std::abort();
        }
        previous = line.Number;
    }
    // The undo reads the same lines; its own reading may find more to say, never less.
    if (const auto plan = tessavo::UndoPlan::Read(path, &error)) {
        if (contents->Kind != "job" || plan->Problems().size() < contents->Problems.size()) {
            std::abort();
        }
    }
    return 0;
}
