# AddressSanitizer + UndefinedBehaviorSanitizer for the whole tree. The run
# halts on the first finding so a test can never pass over a reported fault.
option(KV3_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(KV3_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
