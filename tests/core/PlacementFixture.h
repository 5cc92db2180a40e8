#pragma once

// A tree with a source folder, a result folder and a placement over them, for the tests of
// placement.

#include <functional>
#include <string>

#include "core/TestTree.h"
#include "engine/CaptureDate.h"
#include "engine/Placement.h"
#include "settings/Settings.h"

namespace tessavo::test {

/// A tree with a source folder, a result folder and a placement over them.
class PlacementTest : public TestTree {
protected:
    ExifData Record(const std::string& relative, const std::string& content, bool video = false) {
        ExifData record;
        record.FileName = Write(relative, content);
        record.FileSize = content.size();
        record.IsVideo = video;
        record.SetThumbFileName(ThumbnailFor(record.FileName));
        AssignCaptureDate(record, {.DateByFileTimes = false});
        return record;
    }

    PlacementResult Place(const ExifData& record) {
        Placement placement(m_settings, nullptr, false);
        return placement.PlaceAndCopy(record, Path("result"));
    }

    void Configure(const std::function<void(SettingsValues&)>& edit) { m_settings.Update(edit); }

    Settings m_settings{[] {
        SettingsValues v;
        v.Levels = {"$YYYY", "$MM"};
        v.UndefFileEdit = "unsorted";
        return v;
    }()};
};

}  // namespace tessavo::test
