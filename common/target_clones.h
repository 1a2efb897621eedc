// LAB_TARGET_CLONES(...): build a function for each of the named x86 vector units and pick one
// at load time by the processor. Elsewhere (other processors, or systems without load-time
// selection) the function is built once for the target's baseline, and so it is under the
// thread sanitizer, which cannot run the load-time selector before it has started itself.
#pragma once

#if (defined(__x86_64__) || defined(__i386__)) && defined(__ELF__) && defined(__linux__) && \
    !defined(__SANITIZE_THREAD__)
#define LAB_TARGET_CLONES(...) __attribute__((target_clones(__VA_ARGS__)))
#else
#define LAB_TARGET_CLONES(...)
#endif
