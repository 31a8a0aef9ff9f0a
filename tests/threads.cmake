# The ThreadSanitizer build runs the suites labelled threads but those
# labelled long_show (tools/test.sh): every suite of the programs whose
# threads meet (the kit's mixing thread, the precomputation, the threads
# that virtual time steps, the boxes' thread, the recorder) but two of the
# whole show's, which replay the show for what its main thread does: the
# timeline (the frames by digest, the precomputation left to run to its
# end) and the failures (every display call failed at its uses). They take
# two thirds of the show's processor time under TSan. The threads meet as
# they do there in the show's other suites, where Escape, the window's close
# and the switches away come at any moment, and the kit's and the
# precomputation's own failures and ends are in music_test and
# precalc_test. The release and ASan builds run them.
# (Read by ctest after the discovered tests; a test that a variant does not
# have is passed over.)
foreach(name show_test.Timeline show_test.Faults)
  set_tests_properties(${name} PROPERTIES LABELS long_show)
endforeach()
