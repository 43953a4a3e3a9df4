/*
 * Holds the tables of functions through which the director reaches the renderer, the GL view, the
 * texture cache and other parts, along with the steps run when it resets or purges caches. Other
 * code installs a table or registers a step; the director reads the tables when it needs them and
 * runs the steps by slot range. All of it is process-wide state without locking, so calls must not
 * overlap between threads.
 */
#include "bolt/director/DirectorHooks.h"

#include <map>

namespace bolt {

namespace director_hooks_detail {
// Function-local statics: higher libraries (and tests) install their tables from static
// initialisers, which may run before this file's globals would have been constructed.
RendererHooks& renderer() {
    static RendererHooks hooks;
    return hooks;
}
TextureCacheHooks& textureCache() {
    static TextureCacheHooks hooks;
    return hooks;
}
ActionManagerHooks& actionManager() {
    static ActionManagerHooks hooks;
    return hooks;
}
GLViewHooks& glView() {
    static GLViewHooks hooks;
    return hooks;
}
ApplicationHooks& application() {
    static ApplicationHooks hooks;
    return hooks;
}
StatsLabelHooks& statsLabels() {
    static StatsLabelHooks hooks;
    return hooks;
}
ConsoleHooks& console() {
    static ConsoleHooks hooks;
    return hooks;
}
HostHooks& host() {
    static HostHooks hooks;
    return hooks;
}
// Keyed by slot, so iteration is the run order.
std::map<int, std::function<void()>>& resetSteps() {
    static std::map<int, std::function<void()>> steps;
    return steps;
}
std::map<int, std::function<void()>>& purgeSteps() {
    static std::map<int, std::function<void()>> steps;
    return steps;
}

// A slot holds at most one step: registering again replaces the earlier one, and an empty function
// removes it.
void registerStep(std::map<int, std::function<void()>>& steps, int slot, std::function<void()> step) {
    if (step) {
        steps[slot] = std::move(step);
    } else {
        steps.erase(slot);
    }
}

// Runs the steps with fromSlot <= slot < toSlot, in ascending order. Director::resetState relies
// on the open upper end: it runs INT_MIN to 80, then 80 to 90, so a step at slot 80 runs once, in
// the second call.
void runSteps(const std::map<int, std::function<void()>>& steps, int fromSlot, int toSlot) {
    // With the bounds reversed, the two lower_bound results could form a backward iterator range,
    // which is undefined behaviour.
    if (fromSlot >= toSlot) return;
    // Copied first: a step may register or remove steps while it runs.
    std::map<int, std::function<void()>> toRun(steps.lower_bound(fromSlot), steps.lower_bound(toSlot));
    // Because the copy is what runs, a step removed by an earlier one still runs in this pass, and
    // a newly added one waits for a later call.
    for (auto& entry : toRun) entry.second();
}
}  // namespace director_hooks_detail

void installRendererHooks(const RendererHooks& hooks) {
    // Replaces the whole table rather than merging: a hook left unset in the new table is unset
    // afterwards, even if the previous table had it.
    director_hooks_detail::renderer() = hooks;
}
// Returns the live table, not a snapshot. A caller that keeps the reference, as drawScene does for
// a frame, sees a later install at once.
const RendererHooks& rendererHooks() {
    return director_hooks_detail::renderer();
}

void installTextureCacheHooks(const TextureCacheHooks& hooks) {
    director_hooks_detail::textureCache() = hooks;
}
const TextureCacheHooks& textureCacheHooks() {
    return director_hooks_detail::textureCache();
}

void installActionManagerHooks(const ActionManagerHooks& hooks) {
    director_hooks_detail::actionManager() = hooks;
}
const ActionManagerHooks& actionManagerHooks() {
    return director_hooks_detail::actionManager();
}

void installGLViewHooks(const GLViewHooks& hooks) {
    director_hooks_detail::glView() = hooks;
}
const GLViewHooks& glViewHooks() {
    return director_hooks_detail::glView();
}

void installApplicationHooks(const ApplicationHooks& hooks) {
    director_hooks_detail::application() = hooks;
}
const ApplicationHooks& applicationHooks() {
    return director_hooks_detail::application();
}

void installStatsLabelHooks(const StatsLabelHooks& hooks) {
    director_hooks_detail::statsLabels() = hooks;
}
const StatsLabelHooks& statsLabelHooks() {
    return director_hooks_detail::statsLabels();
}

void installConsoleHooks(const ConsoleHooks& hooks) {
    director_hooks_detail::console() = hooks;
}
const ConsoleHooks& consoleHooks() {
    return director_hooks_detail::console();
}

void installHostHooks(const HostHooks& hooks) {
    director_hooks_detail::host() = hooks;
}
const HostHooks& hostHooks() {
    return director_hooks_detail::host();
}

void registerDirectorResetStep(DirectorResetSlot slot, std::function<void()> step) {
    director_hooks_detail::registerStep(director_hooks_detail::resetSteps(), static_cast<int>(slot),
                                        std::move(step));
}

void registerDirectorPurgeStep(DirectorPurgeSlot slot, std::function<void()> step) {
    director_hooks_detail::registerStep(director_hooks_detail::purgeSteps(), static_cast<int>(slot),
                                        std::move(step));
}

void runDirectorResetSteps(int fromSlot, int toSlot) {
    director_hooks_detail::runSteps(director_hooks_detail::resetSteps(), fromSlot, toSlot);
}

// Director::purgeCachedData splits its run at the SpriteFrames slot: lower slots run every time,
// that slot and higher ones only while there is a GL view.
void runDirectorPurgeSteps(int fromSlot, int toSlot) {
    director_hooks_detail::runSteps(director_hooks_detail::purgeSteps(), fromSlot, toSlot);
}

// Only the tables and steps are emptied; objects already made through them are not destroyed.
// Director's destructor releases its renderer, console and view through these hooks and skips any
// that are unset, so the director has to be gone before this is called.
void clearDirectorHooks() {
    director_hooks_detail::renderer() = RendererHooks{};
    director_hooks_detail::textureCache() = TextureCacheHooks{};
    director_hooks_detail::actionManager() = ActionManagerHooks{};
    director_hooks_detail::glView() = GLViewHooks{};
    director_hooks_detail::application() = ApplicationHooks{};
    director_hooks_detail::statsLabels() = StatsLabelHooks{};
    director_hooks_detail::console() = ConsoleHooks{};
    director_hooks_detail::host() = HostHooks{};
    director_hooks_detail::resetSteps().clear();
    director_hooks_detail::purgeSteps().clear();
}

}  // namespace bolt
