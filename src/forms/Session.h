#pragma once

#include "settings/Settings.h"
#include "specialdates/EventList.h"

namespace tessavo {

/// What one run of the desktop program works with: the working copy of the options and the
/// special dates. The window and its dialogs edit them, a running job reads them through
/// snapshots; they outlive every form and job.
struct Session {
    Settings Options;
    EventList Events;
};

}  // namespace tessavo
