/* Preloaded into a frontend under test: when the process takes SIGSEGV,
 * SIGBUS, SIGILL or SIGFPE, one line on standard error names the signal and
 * the shared object (and symbol, when it has one) that the faulting
 * instruction lies in, then the signal takes its default course. The test
 * scripts read that line to tell a crash in the frontend's own code from
 * one in the core. Only the faulting instruction's place is looked up: no
 * unwinding, nothing that allocates. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <ucontext.h>
#include <unistd.h>

static const int signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

static void *faulting_pc(void *context)
{
#if defined(__x86_64__)
    return (void *)((ucontext_t *)context)->uc_mcontext.gregs[REG_RIP];
#elif defined(__aarch64__)
    return (void *)((ucontext_t *)context)->uc_mcontext.pc;
#else
    (void)context;
    return NULL;
#endif
}

static void on_crash(int sig, siginfo_t *info, void *context)
{
    (void)info;
    void *pc = faulting_pc(context);
    Dl_info where;
    memset(&where, 0, sizeof where);
    const int known = pc && dladdr(pc, &where);
    char line[1024];
    const int n = snprintf(line, sizeof line, "crash_place: signal %d at %p in %s (%s)\n", sig, pc,
                           known && where.dli_fname ? where.dli_fname : "?",
                           known && where.dli_sname ? where.dli_sname : "?");
    if (n > 0)
        (void)!write(STDERR_FILENO, line, (size_t)n < sizeof line ? (size_t)n : sizeof line - 1);
    /* SA_RESETHAND: the instruction runs again and the default action
     * (a core, where the system keeps them) follows. */
}

__attribute__((constructor)) static void install(void)
{
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_sigaction = on_crash;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < sizeof signals / sizeof signals[0]; i++)
        sigaction(signals[i], &action, NULL);
}
