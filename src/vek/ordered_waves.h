// Text formatted on the worker threads in ordered waves and written by the
// main thread in order: while the workers format wave k, each task into a
// buffer of its own, the main thread prepares wave k+1 and writes wave
// k-1. A task that runs out of memory stops it there: the text of the
// tasks before it is written, then the run ends with "memory exhausted".
// The long lines and the JSON objects of big tables are written so.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

namespace vek {

struct Ordered_waves {
    std::size_t waves = 0;
    // The tasks of WAVE that format its text.
    std::function<std::size_t(std::size_t wave)> tasks_of;
    // On the main thread, before WAVE is formatted: wave 0 first, then
    // each wave while the one before it is formatted.
    std::function<void(std::size_t wave)> prepare;
    // In a job: the text of task K of WAVE, appended to TEXT (the task's
    // own buffer, empty).
    std::function<void(std::size_t wave, std::size_t k, std::string &text)> format;
    // In the job that formats WAVE: more work beside it, as many tasks as
    // side_tasks(WAVE) says, which write no text.
    std::function<std::size_t(std::size_t wave)> side_tasks;
    std::function<void(std::size_t wave, std::size_t k)> side_task;
};

void write_in_ordered_waves(const Ordered_waves &w);

}  // namespace vek
