#pragma once

// The service time-out every test runs with unless it sets its own: an answer that is due comes
// within it also on a loaded machine under the sanitizers, so that only the time-outs a test
// sets on purpose ever pass.
inline constexpr int generous_service_time_out_ms = 120000;
