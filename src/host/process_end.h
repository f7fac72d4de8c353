// What the end of one of the program's processes gives back, in the host.
//
// The host runs every process of the program, one after another, in its own single process: a quit and a
// relaunch end one program's objects and start another's beside the simulated Mac, which lives on. On a
// Mac the ended process's memory goes back to the system with it, and the new process starts with none.
// Here the allocator would keep what the ended program freed (a block only goes back from the top of its
// heap, and only past a threshold that large blocks freed before have raised), and the new program's
// blocks would land on top of that: every relaunch would leave the host holding more, which no process
// of the program holds. `returnEndedProcessMemory` hands every whole free page back to the system, as
// the end of the process would.
//
// Called on the main thread once the ended program's objects are gone and its last jobs have run, before
// the next one starts. Frees nothing that is in use; the allocator's settings are left as they are.
#pragma once

namespace ombrix {

void returnEndedProcessMemory();

}  // namespace ombrix
