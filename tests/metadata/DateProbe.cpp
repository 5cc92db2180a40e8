// tessavo_date_probe: dates each file named on the command line as a sort job's collection does,
// and prints one line per file: the path, the date text and where the date came from, separated
// by tabs (both empty when the file has no date). File times are left out, so that a file's date
// depends on its bytes and its name only; the other sources are on.
//
//   tessavo_date_probe PATH...

#include <cstdio>
#include <string>
#include <string_view>

#include "engine/CaptureDate.h"
#include "engine/ExifData.h"
#include "engine/MediaKinds.h"
#include "metadata/PhotoDates.h"
#include "platform/FileSystem.h"

namespace {

/// A file is a video when the tables of the modern formats say so, as in a sort with the
/// default settings.
bool IsVideo(std::string_view path) {
    return tessavo::IsVideoFile(path, tessavo::MediaTablesFor(true));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("Usage: tessavo_date_probe PATH...\n", stderr);
        return 2;
    }
    tessavo::CaptureDateOptions options;
    options.DateByFileTimes = false;
    options.VideoHeaderDate = true;
    options.MetadataDate = true;
    options.NameDate = true;
    for (int i = 1; i < argc; ++i) {
        tessavo::ExifData record;
        record.FileName = argv[i];
        record.IsVideo = IsVideo(record.FileName);
        record.SetThumbFileName(tessavo::ThumbnailFor(record.FileName));
        const tessavo::platform::ReadOnlyFile file(record.FileName);
        tessavo::AssignCaptureDate(record, options, &file);
        const std::string_view from = tessavo::metadata::DateSourceName(record.DateFrom);
        std::printf("%s\t%s\t%.*s\n", record.FileName.c_str(), record.DateText.c_str(),
                    static_cast<int>(from.size()), from.data());
    }
    return 0;
}
