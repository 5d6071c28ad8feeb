// The program's clock for its timing lines.
#pragma once

// Milliseconds since an arbitrary fixed point; monotonic.
unsigned tickCount();
