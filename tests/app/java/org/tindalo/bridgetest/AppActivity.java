// Test stand-in for the host activity: the static methods the game calls, each appending
// "name(args)" to `calls`, with the permission answers set by the test.
package org.tindalo.bridgetest;

public final class AppActivity {
  public static StringBuilder calls = new StringBuilder();
  public static String lastText = "";
  public static boolean permissionAnswer = false;
  public static boolean cameraAnswer = false;

  private AppActivity() {}

  private static void record(String entry) {
    if (calls.length() > 0) calls.append(';');
    calls.append(entry);
  }

  public static String takeCalls() {
    String s = calls.toString();
    calls.setLength(0);
    return s;
  }

  public static void showInterstitial() { record("showInterstitial()"); }

  public static void storeScreenName(String name) { record("storeScreenName(" + name + ")"); }

  public static void sendLevelCompleteStatus(String event) {
    record("sendLevelCompleteStatus(" + event + ")");
  }

  public static void StopTextToSpeech() { record("StopTextToSpeech()"); }

  public static void PlayTextToSpeech(String text) {
    lastText = text;
    record("PlayTextToSpeech(" + text + ")");
  }

  public static void RequestPermission() { record("RequestPermission()"); }

  public static boolean isPermissionGiven() {
    record("isPermissionGiven()");
    return permissionAnswer;
  }

  public static void SaveImageToGallery(String path) { record("SaveImageToGallery(" + path + ")"); }

  public static void Open_Share_Sheet() { record("Open_Share_Sheet()"); }

  public static void RequestCameraPermission() { record("RequestCameraPermission()"); }

  public static boolean isCameraPermissionGiven() {
    record("isCameraPermissionGiven()");
    return cameraAnswer;
  }

  public static void CallLiveCamera(int left, int top, int width, int height) {
    record("CallLiveCamera(" + left + "," + top + "," + width + "," + height + ")");
  }

  public static void HideCamera() { record("HideCamera()"); }

  // Throws, as a broken host might: the game must go on with no exception left pending.
  public static void ShowCamera() {
    record("ShowCamera()");
    throw new IllegalStateException("no camera view");
  }
}
