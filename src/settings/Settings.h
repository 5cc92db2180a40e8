#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tessavo {

/// The options of a sort job, as settings.ini stores them and the settings dialog edits them.
/// The defaults are those of a missing settings file.
struct SettingsValues {
    /// Index of the interface language (0 Russian, 1 English, 2 French, 3 Spanish, 4 German).
    int LangBox = 0;
    /// Index of the month-name language, in the same order.
    int MonthLangBox = 0;
    /// Videos go into a folder of their own.
    bool VideoWithPhotoCheckBox = true;
    /// The name of that folder.
    std::string VideoPathEdit = "video";
    /// The text standing in the level edit field of the dialog.
    std::string LevelEdit;
    /// The folder levels, top level first.
    std::vector<std::string> Levels;
    /// The folder for files without a capture date.
    std::string UndefFileEdit;
    /// A file without a date in its content is dated by its file times.
    bool UndefFileBox = true;
    /// A video without a companion date is dated from its own header (MP4, MOV, 3GP, AVI)
    /// before its file times are used.
    bool VideoHeaderDate = true;
    /// A photo (and a video's companion) is dated by the capture time its metadata records
    /// (Exif, XMP, IPTC) before its head is searched for a date text; a video's header is read
    /// in full.
    bool MetadataDate = true;
    /// The modern formats (HEIC, AVIF, WebP, TIF, today's raw files, MTS, MKV, ...) are taken
    /// besides the classic ones.
    bool ExtendedFormats = true;
    /// A file without a date in its content is dated by a date and time in its name
    /// (IMG_20180725_163423.jpg) before its file times are used.
    bool NameDate = true;
    /// A photo's edit files (".xmp", ".aae", ".pp3", ".dop" beside it) travel with it, and a
    /// short video or a raw file named like a photo goes with that photo. Off: only a ".THM"
    /// companion travels with its file.
    bool Sidecars = true;
    /// The rename expression.
    std::string RenameExpression = "$NAME";
    /// Delete the source after a verified copy.
    bool DeleteOriginalFile = false;
    /// Rename copied files by the rename expression.
    bool RenameOriginalFile = false;
    /// The window asks before a job that deletes the sources; off once the user has ticked
    /// "Больше не спрашивать".
    bool AskBeforeDeleting = true;

    bool operator==(const SettingsValues&) const = default;
};

/// The program's working copy of the options, shared by the interface, which edits it, and a
/// running sort job, which reads it file by file. Reads return an immutable snapshot, so a job
/// sees one consistent set of options per file while the dialog changes them; an edit takes
/// effect for the next snapshot.
class Settings {
public:
    Settings();
    explicit Settings(SettingsValues values);

    /// The current values. Cheap: no copy of the values is made.
    std::shared_ptr<const SettingsValues> Snapshot() const;

    /// Changes the values through `edit`, which gets a private copy of the current ones.
    void Update(const std::function<void(SettingsValues&)>& edit);

    /// Replaces all values.
    void Assign(SettingsValues values);

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<const SettingsValues> m_values;
};

}  // namespace tessavo
