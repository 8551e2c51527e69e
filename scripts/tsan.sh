#!/usr/bin/env bash
# Builds the tests of the code that runs on threads of its own under ThreadSanitizer (clang) and runs
# them: the picture decode worker (TextureDecodeQueue), the audio callback and the music that it ends
# (LiveAudioDevice, the play list), and meshes read from several threads at once. A reported race fails
# the run. Extra ctest options are passed on (e.g. -V).
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
cmake --preset tsan >/dev/null
cmake --build --preset tsan --target gk_tests_platform_gfx gk_tests_platform_audio gk_tests_platform_mesh gk_tests_sound
threaded='^(RenderTest\.(TexturesDecodedLater|LargeJpegPicturesFilledBandByBand|AQueueGoingAway|ThePictureNeededFirst|APictureThatFailsLater)'
threaded+='|LiveAudio(Test|WithoutDeviceTest)\.|PlayList\.|ShowMusic\.|LiveMusic\.|MeshXFile\.ImportsFromSeveralThreads)'
bash scripts/run-tests.sh tsan -R "$threaded" "$@"
