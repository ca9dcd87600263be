# The JNI bridge suite: a real JVM started through the invocation API, running a test-only
# AppActivity compiled here with javac.
find_package(Java REQUIRED COMPONENTS Development)
find_package(JNI REQUIRED COMPONENTS JVM)

set(BRIDGE_JAVA_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/app/java/org/tindalo/bridgetest/AppActivity.java)
set(BRIDGE_JAVA_CLASSES ${CMAKE_CURRENT_BINARY_DIR}/bridge_java)
set(BRIDGE_JAVA_CLASS ${BRIDGE_JAVA_CLASSES}/org/tindalo/bridgetest/AppActivity.class)
add_custom_command(OUTPUT ${BRIDGE_JAVA_CLASS}
  COMMAND ${Java_JAVAC_EXECUTABLE} --release 11 -d ${BRIDGE_JAVA_CLASSES} ${BRIDGE_JAVA_SOURCE}
  DEPENDS ${BRIDGE_JAVA_SOURCE}
  COMMENT "javac AppActivity (bridge test host)")
add_custom_target(bridge_java_classes DEPENDS ${BRIDGE_JAVA_CLASS})

tindalo_test(bridge_jni_tests SOURCES app/bridge_jni_test.cpp LIBS tindalo_game ${JAVA_JVM_LIBRARY})
target_include_directories(bridge_jni_tests PRIVATE ${JNI_INCLUDE_DIRS})
target_compile_definitions(bridge_jni_tests PRIVATE
  TINDALO_BRIDGE_CLASSPATH="${BRIDGE_JAVA_CLASSES}")
add_dependencies(bridge_jni_tests bridge_java_classes)
