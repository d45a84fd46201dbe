# The real trainer driven through one whole attempt in a terminal (tmux), without sound.
if(TARGET dovivod2)
  add_test(NAME TrainerInTerminal.WholeAttemptWithoutSound
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/exercise/whole_attempt_test.sh $<TARGET_FILE:dovivod2>)
  set_tests_properties(TrainerInTerminal.WholeAttemptWithoutSound PROPERTIES TIMEOUT 60)
endif()
