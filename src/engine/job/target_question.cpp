#include "engine/job/target_question.h"

#include "engine/endpoints/file_stream.h"
#include "engine/errors.h"
#include "engine/format.h"
#include "engine/job/device_question.h"
#include "engine/job/job_plan.h"
#include "engine/job/target_fit.h"
#include "engine/job/window_services.h"
#include "platform/device_facts.h"

namespace varnel {

namespace {

// A device is overwritten only when the user agrees.
bool AskToOverwrite(WindowServices& window, const CopyPlan& plan) {
    const Endpoint& target = plan.target;
    if (target.facts) {
        return window.AskToOverwrite(
            target.FullName(), DeviceQuestion(target.FullName(), *target.facts, FitFinding(plan)));
    }
    return window.AskToOverwrite(
        target.FullName(),
        Format("目标 %s 上的所有数据将被覆盖，是否继续?", target.FullName().c_str()));
}

// Takes the target's file systems off after the user's Yes, and plans the copy again with the
// target resolved by the name the system gives the device: an unmounted volume no longer has
// its letter, and the letters after it move up. It must still be the device the question
// described.
void UnmountTarget(CopyPlan& plan) {
    const Endpoint& asked = plan.target;
    if (!win::UnmountDeviceFileSystems(asked.name)) {
        throw EDeviceError(Format("Cannot unmount the file systems of \"%s\". %s",
                                  asked.FullName().c_str(),
                                  SystemErrorText(win::GetLastError()).c_str()));
    }
    const std::string name = asked.facts->systemName.empty() ? asked.name : asked.facts->systemName;
    Endpoint unmounted = ResolveTarget(name, {.source = &plan.source});
    if (unmounted.size != asked.size) {
        throw EDeviceError(
            Format("Target \"%s\" changed after the question: it holds %s "
                   "now, not %s; nothing was written",
                   asked.FullName().c_str(), DeviceSizeText(unmounted.size, "bytes").c_str(),
                   DeviceSizeText(asked.size, "bytes").c_str()));
    }
    // The whole image again: the check fits it to the device anew.
    const SectorLayout layout = plan.fit ? plan.fit->image : plan.layout;
    plan = PlanCopy(std::move(plan.source), std::move(unmounted), layout.sourceSize,
                    layout.sectorSize, layout.startOffset, plan.options, plan.resuming);
}

}  // namespace

bool ConfirmTarget(WindowServices& window, CopyPlan& plan) {
    if (plan.fit && !window.AcceptFit(FitFinding(plan))) {
        return false;
    }
    const Endpoint& target = plan.target;
    if (!target.IsDevice() && target.kind != EndpointKind::CharacterDevice) {
        return true;
    }
    if (!AskToOverwrite(window, plan)) {
        return false;
    }
    if (target.facts && !target.facts->mounts.empty()) {
        UnmountTarget(plan);
        CheckPlan(plan);
    }
    return true;
}

}  // namespace varnel
