/*
 * Holds the waits of a real-time machine: for its own keys, and for a followed stream's looks.
 */
#include "pc/realtime_machine.h"

#include <chrono>

void RealTimeMachine::AwaitKey() {
    while (!keyboard.HasKey() && !keyboard.BreakPending())
        keyboard.WaitFor(std::chrono::milliseconds(500));
    Waited();
}

LookFollower::Step RealTimeMachine::FollowLook(LookFollower& follower, bool awaiting) {
    // Read before the step, so that it tells whether this look had to wait.
    const LookFollower::Backlog backlog = follower.Waiting();
    CatchUp(backlog.looks > LookFollower::kCatchUpLooks);
    const LookFollower::Step step = awaiting ? follower.Await(keyboard) : follower.Idle(keyboard);
    if (!backlog.ready) Waited();
    return step;
}
