// The 2016 program: the clock with the 2016 edition profile.

#include "editions/Classes.h"
#include "editions/ClockApplication.h"
#include "editions/Profiles.h"
#include "platform/Application.h"

namespace {
const orvanta::EditionClasses classes(orvanta::edition2016Profile);
}

int main(int argc, char** argv) {
    return platform::applicationMain(argc, argv, orvanta::clockApplication);
}
