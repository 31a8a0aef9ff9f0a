# The ThreadSanitizer build runs the suites labelled threads but those
# labelled long_show (tools/test.sh): every suite of the programs whose
# threads meet (the kit's mixing thread, the precomputation, the threads
# that virtual time steps, the boxes' thread, the recorder) but two of the
# whole show's. In those the same threads meet as in the show's other
# suites, at many times their cost: the timeline plays the whole show with
# the precomputation to its end, and the switches to another window play it
# again at every scene for what the main thread alone draws. The release
# and ASan builds run them.
# (Read by ctest after the discovered tests; a test that a variant does not
# have is passed over.)
foreach(name show_test.Timeline show_test.SwitchAway)
  set_tests_properties(${name} PROPERTIES LABELS long_show)
endforeach()
