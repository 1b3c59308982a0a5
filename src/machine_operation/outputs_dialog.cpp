#include "machine_operation/outputs_dialog.h"

#include "machine_link/machine_params.h"

namespace vellisk {

void OutputsDialog::Activate() {
    const MachineContext& ctx = layer_.Context();
    (void)layer_.ReadStatus();  // the outputs shown are the last ones read when there is no answer
    enabled = ModelAbilitiesOf(ctx.ModelCode).OutputsBox;
    if (!enabled) return;
    const bool reported = ctx.PlotState.OutputByte < 64;
    if (reported != checked) Click(reported);
}

void OutputsDialog::Click(bool nowChecked) {
    checked = nowChecked;
    // The box shows what was asked; the next status shows what the machine has (a command
    // that did not arrive has been reported by the link, or reads back unchanged).
    (void)layer_.SendCommand(std::string(nowChecked ? "R\x00\xC0" : "R\x01\xC0", 3));
}

}  // namespace vellisk
