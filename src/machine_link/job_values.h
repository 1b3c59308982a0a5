#pragma once
// The values of the job in hand that several parts share: the height the tool starts and parks
// at, the plunge pitch, where the job file's stream starts, whether the drawing was hatched and
// with which choices, and the bitmap's size in pixels. The program keeps
// the one record beside the machine context and hands it to whoever reads or sets it: job
// control, the configuration, the main frame, the project and its hatching, the bitmap project,
// the job file's writer, the command layer's moves to the start height and the panel's continue.
#include <array>
#include <optional>

#include "model/hatch_options.h"

namespace vellisk {

struct JobValues {
    double StartZ = 20.0;  // mm; the height of moves to and from the job
    // mm; a start height set while a job was under way, for the next job (that one keeps its own)
    std::optional<double> NextStartZ;
    double PlungePitch = 100.0;  // mm per lap; 100 or more: no ramped plunge
    double StreamStartZ = 0.0;   // mm; the height the job file's stream starts at

    bool HatchingDone = false;  // the drawing in hand was hatched since it was prepared
    HatchOptions HatchChoices;  // the hatching dialog's choices at its last OK
    // The bitmap in hand, in pixels (their ratio keeps the burned image's proportions).
    double BmpHeightPixels = 1.0, BmpWidthPixels = 1.0;
};

}  // namespace vellisk
