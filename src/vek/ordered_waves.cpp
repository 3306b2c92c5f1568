/*
 * Two sets of buffers, picked by the wave's parity, let one wave be written while the next is
 * formatted. Each pass starts a job, does the main thread's share, then waits, so the last wave is
 * left for after the loop.
 */
#include "ordered_waves.h"

#include <algorithm>
#include <string>
#include <vector>

#include "output.h"
#include "workers.h"
#include "xalloc_die.h"

namespace vek {

void write_in_ordered_waves(const Ordered_waves &w) {
    std::vector<std::string> texts[2];
    const auto write = [&](std::size_t wave, std::size_t tasks) {
        const std::vector<std::string> &t = texts[wave % 2];
        for (std::size_t k = 0; k < tasks; k++)
            put_counted(t[k]);
    };
    if (w.waves == 0) return;
    w.prepare(0);
    for (std::size_t wave = 0; wave < w.waves; wave++) {
        const std::size_t formats = w.tasks_of(wave);
        const std::size_t sides = w.side_tasks ? w.side_tasks(wave) : 0;
        std::vector<std::string> &out = texts[wave % 2];
        out.resize(formats);
        workers().start(formats + sides, [&w, &out, wave, formats](std::size_t k) {
            if (k < formats) {
                // Wave 2 finds wave 0's text here, already written during wave 1.
                out[k].clear();
                w.format(wave, k, out[k]);
            } else {
                w.side_task(wave, k - formats);
            }
        });
        if (wave + 1 < w.waves) w.prepare(wave + 1);
        if (wave > 0) write(wave - 1, w.tasks_of(wave - 1));
        const Worker_pool::Outcome outcome = workers().wait();
        if (!outcome.ok()) {
            // Of 5 formats, a failed task 2 lets 0 and 1 out; a failed side task, numbered from 5,
            // lets out all 5.
            write(wave, std::min(outcome.failed_task, formats));
            xalloc_die();
        }
    }
    write(w.waves - 1, w.tasks_of(w.waves - 1));
}

}  // namespace vek
