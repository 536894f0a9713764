#pragma once

// Propagates the error of a Result<void>.
#define VELMORA_CHECK(expr)                    \
    do {                                       \
        auto _velmora_check = (expr);          \
        if (!_velmora_check.ok())              \
            return _velmora_check.error();     \
    } while (0)
