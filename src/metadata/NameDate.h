#pragma once

// The date and time phones, cameras, messengers and screen tools write into the names of the
// files they make: IMG_20180725_163423.jpg, WhatsApp Image 2021-06-02 at 01.30.00.jpeg,
// Screenshot_2020-01-01-10-10-10.png. Only a whole, real date and time counts: a name with a
// date alone (IMG-20180725-WA0001.jpg), a counter (IMG_1234.JPG) or digits that only look like
// a date (month 34) has none.

#include <optional>
#include <string>
#include <string_view>

namespace tessavo::metadata {

/// The first date and time of a recognised shape in the last component of `fileName` (a path or
/// a bare name), as a date text "2018:07:25 16:34:23". The shapes: YYYYMMDD_hhmmss and
/// YYYYMMDD-hhmmss (also with three digits of milliseconds after the seconds),
/// YYYY-MM-DD-hh-mm-ss, YYYY-MM-DD-hhmmss, YYYY-MM-DD_hh-mm-ss, YYYY-MM-DD hh.mm.ss,
/// YYYY-MM-DD hh-mm-ss, and YYYY-MM-DD at hh.mm.ss (also "um", "à", a one-digit hour, and
/// " AM"/" PM" after the seconds). The digits of a shape must not run on into other digits on
/// either side. Nothing when no shape holds a real date and time (years 1800 to 9999).
std::optional<std::string> NameDateText(std::string_view fileName);

}  // namespace tessavo::metadata
