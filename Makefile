# Thin wrapper over CMake. `make demo` and `make test` set up what is missing.
BUILD   ?= build
RELEASE := $(BUILD)/release
TESTBLD := $(BUILD)/test
JOBS    ?= $(shell nproc)
NUKLEAR_DIR ?=
CMAKE_NK := $(if $(NUKLEAR_DIR),-DNUKLEAR_DIR=$(abspath $(NUKLEAR_DIR)))
export NUKLEAR_DIR

.PHONY: all bootstrap release test memcheck test-tsan test-clang deb aarch64 soak demo docs bench install clean

all: release

bootstrap:
	@scripts/bootstrap

# The -O2 core with hidden visibility and no sanitizers: what RetroArch and
# the demo load.
release: bootstrap
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DKELVANE_TESTS=OFF $(CMAKE_NK)
	cmake --build $(RELEASE) -j $(JOBS)

# Everything under AddressSanitizer and UndefinedBehaviorSanitizer, plus the
# release core for the tests that load it into RetroArch and the package,
# after the unit tests and the fuzz regressions under memcheck (a build of
# its own, a few minutes on two CPUs).
test: release deb memcheck
	cmake -S . -B $(TESTBLD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVANE_SANITIZE=ON \
	      -DKELVANE_RELEASE_CORE=$(abspath $(RELEASE))/kelvane_libretro.so \
	      -DKELVANE_DEB_BUILD=$(abspath $(DEBBLD)) $(CMAKE_NK)
	cmake --build $(TESTBLD) -j $(JOBS)
	cd $(TESTBLD) && ctest --output-on-failure -j $(JOBS)

# The core and the unit tests under ThreadSanitizer: the race test (keys from
# other threads while frames run) and the tests of the keyboard and the entry
# points; Kelvane Probe's run with its keys from the host's key thread. Fewer race trials than in `test`: ThreadSanitizer finds a race from
# the order of accesses, not from a trial that goes wrong, and runs the frames
# about ten times slower. Any report fails the run.
TSANBLD := $(BUILD)/tsan
TSAN_RACE_TRIALS ?= 300
test-tsan: bootstrap
	cmake -S . -B $(TSANBLD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVANE_TSAN=ON -DKELVANE_BENCH=OFF $(CMAKE_NK)
	cmake --build $(TSANBLD) -j $(JOBS) --target kelvane_libretro kelvane_unit_tests kelvane_race_test \
	      kelvane_probe_libretro kelvane-host
	TSAN_OPTIONS=halt_on_error=1 KELVANE_RACE_TRIALS=$(TSAN_RACE_TRIALS) $(TSANBLD)/tests/race/kelvane_race_test
	TSAN_OPTIONS=halt_on_error=1 $(TSANBLD)/tests/kelvane_unit_tests --gtest_filter='Keyboard*:Lifecycle*'
	TSAN_OPTIONS=halt_on_error=1 tests/probe/check_probe.sh "$(abspath $(TSANBLD))/host/kelvane-host --key-thread free" \
	      $(abspath $(TSANBLD))/kelvane_probe_libretro.so $(abspath tests/probe/person.kvs) $(abspath $(TSANBLD))/probe-keys none -

# The unit tests and the fuzz regressions under valgrind's memcheck, which
# sees reads of memory never written (AddressSanitizer does not): a plain
# build into $(MCBLD), DWARF 4 as valgrind 3.19 reads it, the unit tests in
# shards side by side. Any report fails the run.
MCBLD := $(BUILD)/memcheck
memcheck: bootstrap
	cmake -S . -B $(MCBLD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS=-gdwarf-4 -DCMAKE_CXX_FLAGS=-gdwarf-4 \
	      -DKELVANE_MEMCHECK=ON -DKELVANE_BENCH=OFF $(CMAKE_NK)
	cmake --build $(MCBLD) -j $(JOBS) --target kelvane_unit_tests kelvane_fuzz_plain_build
	cd $(MCBLD) && ctest --output-on-failure -j $(JOBS) -L memcheck

# The Debian package, kelvane_<version>_<arch>.deb in $(DEBBLD): a release
# build for the prefix /usr, so the core goes to /usr/lib/<multiarch>/libretro.
# Built with Debian's own flags, all its hardening on (fortified libc calls,
# the stack protector, RELRO with BIND_NOW); the release flags come after
# them and -ffp-contract=off stays, so the frames are the release core's
# (the test package.frames compares them).
DEBBLD := $(BUILD)/deb
deb_flags = $(shell DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get $(1))
deb: bootstrap
	cmake -S . -B $(DEBBLD) -DCMAKE_BUILD_TYPE=Release -DKELVANE_TESTS=OFF -DKELVANE_BENCH=OFF \
	      -DCMAKE_INSTALL_PREFIX=/usr $(CMAKE_NK) \
	      -DCMAKE_C_FLAGS="$(call deb_flags,CPPFLAGS) $(call deb_flags,CFLAGS)" \
	      -DCMAKE_CXX_FLAGS="$(call deb_flags,CPPFLAGS) $(call deb_flags,CXXFLAGS)" \
	      -DCMAKE_SHARED_LINKER_FLAGS="$(call deb_flags,LDFLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(call deb_flags,LDFLAGS)"
	cmake --build $(DEBBLD) -j $(JOBS)
	cd $(DEBBLD) && cpack -G DEB

# The suite built by clang instead of g++, -Werror on our files: a release
# build with the tests, no sanitizers. The sanitizers run in `test` with g++
# (clang's static ASan runtime does not link into a core built with
# --no-undefined, and with the shared one clang's UBSan stops inside
# Nuklear's own page allocator); here clang's warnings and its code, frames
# and traces are checked, with the core as frontends load it. The fuzz target
# (clang already) and the Windows builds (MinGW's g++) would be the same as
# `test`'s, so they are switched off; configure says so.
CLANGBLD := $(BUILD)/clang
test-clang: bootstrap
	cmake -S . -B $(CLANGBLD) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	      -DCMAKE_BUILD_TYPE=Release -DKELVANE_FUZZ_TESTS=OFF -DKELVANE_WINDOWS_TESTS=OFF $(CMAKE_NK)
	cmake --build $(CLANGBLD) -j $(JOBS)
	cd $(CLANGBLD) && ctest --output-on-failure -j $(JOBS)

# Linux on other CPUs with Debian's cross g++, each into $(BUILD)/TARGET:
# the core, the host and the unit tests, run under qemu-user; the host's
# scripts must trace exactly as the native release build's do, and their PNGs
# hold the same pixels. aarch64 and armhf (ARM), i686 (32-bit x86, its float
# arithmetic in SSE2; X86_SSE2_MATH=OFF brings back the x87's, which the
# unit tests catch), s390x (big-endian).
# powerpc (32-bit, big-endian) is only built: under qemu 7.2 its programs
# stop at the first sin or cos, since glibc 2.36's libm uses mffscrni, which
# qemu's 32-bit PowerPC models trap.
CROSS_TRIPLE_aarch64 := aarch64-linux-gnu
CROSS_TRIPLE_armhf   := arm-linux-gnueabihf
CROSS_TRIPLE_i686    := i686-linux-gnu
CROSS_TRIPLE_s390x   := s390x-linux-gnu
CROSS_TRIPLE_powerpc := powerpc-linux-gnu
X86_SSE2_MATH ?= ON
.PHONY: armhf i686 s390x powerpc
aarch64 armhf i686 s390x powerpc: release
	@scripts/bootstrap $@
	cmake -S . -B $(BUILD)/$@ --toolchain $(abspath cmake/$(CROSS_TRIPLE_$@).cmake) \
	      -DCMAKE_BUILD_TYPE=Release -DKELVANE_BENCH=OFF \
	      -DKELVANE_REFERENCE_BUILD=$(abspath $(RELEASE)) $(CMAKE_NK) \
	      -DKELVANE_X86_SSE2_MATH=$(X86_SSE2_MATH)
	cmake --build $(BUILD)/$@ -j $(JOBS)
	$(if $(filter powerpc,$@),@echo "powerpc: built; its tests do not run under qemu-ppc (glibc's libm traps)",\
	      cd $(BUILD)/$@ && ctest --output-on-failure -j $(JOBS))

# A long run of random input through the window under the sanitizers, with
# the frame contract checked after every frame, then random command lists
# drawn with and without the renderer's shortcuts, a new seed each run.
# Not part of `test`.
SOAK_FRAMES ?= 1000000
SOAK_DIFF_LISTS ?= 20000
SOAK_DIFF_SEED ?= $(shell date +%s)
soak: release
	cmake -S . -B $(TESTBLD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVANE_SANITIZE=ON \
	      -DKELVANE_RELEASE_CORE=$(abspath $(RELEASE))/kelvane_libretro.so $(CMAKE_NK)
	cmake --build $(TESTBLD) -j $(JOBS) --target kelvane_soak kelvane_unit_tests
	$(TESTBLD)/tests/soak/kelvane_soak --frames $(SOAK_FRAMES)
	KELVANE_RENDER_DIFF_CASES=$(SOAK_DIFF_LISTS) KELVANE_RENDER_DIFF_SEED=$(SOAK_DIFF_SEED) \
	      $(TESTBLD)/tests/kelvane_unit_tests --gtest_filter='RenderDiff.*'

# The libFuzzer targets, built with clang under ASan and UBSan into
# $(FUZZBLD): FUZZ_TARGET=host (the default) fuzzes the host interface,
# FUZZ_TARGET=gui the settings window through pointer and keyboard alone.
# Runs FUZZ_SECONDS with FUZZ_JOBS workers (libFuzzer's fork mode) on the
# target's corpus, $(FUZZBLD)/corpus or $(FUZZBLD)/corpus-gui, grown from its
# checked-in seeds. A crash is saved in $(FUZZBLD)/artifacts or
# $(FUZZBLD)/artifacts-gui and the campaign goes on; the saved input crashes
# again on every run of the target's binary with FILE.
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 1
FUZZ_TARGET ?= host
FUZZBLD := $(BUILD)/fuzz
FUZZ_BINARY_host := kelvane_fuzz
FUZZ_BINARY_gui := kelvane_fuzz_gui
FUZZ_SUFFIX_gui := -gui
FUZZ_SEEDS_host := tests/fuzz/corpus
FUZZ_SEEDS_gui := tests/fuzz/corpus_gui
FUZZ_CORPUS := $(FUZZBLD)/corpus$(FUZZ_SUFFIX_$(FUZZ_TARGET))
FUZZ_ARTIFACTS := $(FUZZBLD)/artifacts$(FUZZ_SUFFIX_$(FUZZ_TARGET))
.PHONY: fuzz
fuzz: bootstrap
	$(if $(FUZZ_BINARY_$(FUZZ_TARGET)),,$(error FUZZ_TARGET is host or gui, not $(FUZZ_TARGET)))
	cmake -S tests/fuzz -B $(FUZZBLD) -DCMAKE_CXX_COMPILER=clang++ \
	      $(CMAKE_NK)
	cmake --build $(FUZZBLD) -j $(JOBS)
	mkdir -p $(FUZZ_CORPUS) $(FUZZ_ARTIFACTS)
	$(FUZZBLD)/$(FUZZ_BINARY_$(FUZZ_TARGET)) -fork=$(FUZZ_JOBS) -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
	      -max_total_time=$(FUZZ_SECONDS) -timeout=30 -print_final_stats=1 \
	      -artifact_prefix=$(abspath $(FUZZ_ARTIFACTS))/ $(FUZZ_CORPUS) $(FUZZ_SEEDS_$(FUZZ_TARGET))

# Windows x86-64: kelvane_libretro.dll and kelvane-host.exe cross-built with
# Debian's MinGW-w64 into $(WINBLD). `make test` builds and checks its own
# copy under wine when MinGW-w64 and wine are installed (tests/cross/windows.cmake).
WINBLD := $(BUILD)/windows
.PHONY: windows
windows: bootstrap
	@scripts/bootstrap windows
	cmake -S . -B $(WINBLD) -DCMAKE_TOOLCHAIN_FILE=$(abspath cmake/mingw-w64.cmake) -DCMAKE_BUILD_TYPE=Release \
	      -DKELVANE_TESTS=OFF -DKELVANE_BENCH=OFF $(CMAKE_NK)
	cmake --build $(WINBLD) -j $(JOBS)

# Kelvane as a Kodi game add-on, for a Kodi without the Debian packages:
# the folder $(RELEASE)/kodi-addon/game.libretro.kelvane to drop into Kodi's
# add-ons directory, and $(RELEASE)/game.libretro.kelvane-<version>.zip for
# Kodi's "Install from zip file"; Kelvane Probe's the same in
# $(RELEASE)/kodi-probe-addon/game.libretro.kelvane.probe and its zip.
.PHONY: kodi-addon
kodi-addon: release
	cmake --build $(RELEASE) --target kodi_addon kodi_probe_addon

# 32-bit Windows: the same with MinGW-w64's i686 g++ into $(WIN32BLD), its
# float arithmetic in SSE2; `make test` checks it under wine32 when that is
# installed too.
WIN32BLD := $(BUILD)/windows-i686
.PHONY: windows-i686
windows-i686: bootstrap
	@scripts/bootstrap windows-i686
	cmake -S . -B $(WIN32BLD) -DCMAKE_TOOLCHAIN_FILE=$(abspath cmake/mingw-w64-i686.cmake) -DCMAKE_BUILD_TYPE=Release \
	      -DKELVANE_TESTS=OFF -DKELVANE_BENCH=OFF $(CMAKE_NK)
	cmake --build $(WIN32BLD) -j $(JOBS)

demo: release
	scripts/demo $(RELEASE) $(BUILD)/demo

# The screenshots of docs/frontend-guide.md, made anew by its scripts.
docs: release
	docs/screenshots.sh $(RELEASE)

bench: release
	$(RELEASE)/bench/kelvane_bench

# A few seconds of the frame benchmarks; fails when a frame ratio passes its
# target by more than BENCH_MARGIN percent. Pin it with BENCH_CPU=N. A
# benchmark run, not part of `test`.
BENCH_MARGIN ?= 10
.PHONY: bench-check
bench-check: release
	$(if $(BENCH_CPU),taskset -c $(BENCH_CPU)) bench/check.sh $(RELEASE)/bench/kelvane_bench $(BENCH_MARGIN)

# PREFIX=/usr installs where Debian's RetroArch looks (lib/<multiarch>/libretro);
# the prefix is configured, since the multiarch libdir follows it. DESTDIR works.
export DESTDIR
install: release
	$(if $(PREFIX),cmake -S . -B $(RELEASE) -DCMAKE_INSTALL_PREFIX=$(PREFIX))
	cmake --install $(RELEASE)

# Takes out what the last `make install` put in place (give its DESTDIR
# again), from the list it wrote, $(RELEASE)/install_manifest.txt.
.PHONY: uninstall
uninstall:
	cmake --build $(RELEASE) --target uninstall

clean:
	rm -rf $(BUILD)
