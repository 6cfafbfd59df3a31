# The Debian package: `cpack -G DEB` in the build folder writes
# duradir_<version>_<arch>.deb with everything `cmake --install` puts under
# /usr. The libraries it needs are read from the program file by
# dpkg-shlibdeps (package dpkg-dev).

set(CPACK_PACKAGE_NAME duradir)
set(CPACK_PACKAGE_VENDOR "The Duradir developers")
set(CPACK_PACKAGE_CONTACT "The Duradir developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-channel oscilloscope and level meter for an audio interface")
set(CPACK_PACKAGE_DESCRIPTION
"Duradir turns a professional audio interface into a two-channel
oscilloscope and level meter: a triggered trace of the first two inputs,
Urms, peak voltage, crest factor and frequency per channel in percent of
full scale or, once calibrated, in millivolts. Beside the scope it has an
FFT spectrum, an XY plot, a yt logger, a sine generator, chart files and a
viewer for them. Audio comes through ALSA, PulseAudio or JACK; a built-in
signal simulator lets it run without an audio interface.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${DURADIR_HOMEPAGE_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Help command hands the manual to the desktop's opener (xdg-open).
# libjack is loaded when the JACK driver is first looked for, not linked:
# dpkg-shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-translations-l10n, libjack-jackd2-0 | libjack0")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
