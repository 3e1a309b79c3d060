#!/usr/bin/env bash
# Checks that Windows programs start on every Windows from 7 on, for their architecture:
#
#   .ci/check-pe.sh x86|x86_64 FILE.exe|FILE.zip...     (a .zip: every .exe in it)
#
# Each must be a console program for that machine (PE32 i386 or PE32+ x86-64), import only
# DLLs that Windows 7 has (no DLL of the compiler's beside it, no api-ms-win-* set), ask for
# no Windows and no subsystem later than 6.1 (Windows 7), and import no function that Windows
# 7 lacks: the functions below appeared in Windows 8 or later, in the DLLs a console program
# imports, and include those that mingw-w64's start-up code, winpthreads and libstdc++ use
# when built for a later Windows. Reads the files with mingw-w64's objdump.
set -euo pipefail

arch=${1:?usage: check-pe.sh x86|x86_64 FILE...}
shift
case ${arch} in
  x86) objdump=i686-w64-mingw32-objdump format=pei-i386 magic=010b ;;
  x86_64) objdump=x86_64-w64-mingw32-objdump format=pei-x86-64 magic=020b ;;
  *) echo "check-pe.sh: no such architecture: ${arch}" >&2; exit 2 ;;
esac

# The system DLLs of Windows 7 that a console program may import (compared in lower case).
system_dlls=" kernel32.dll msvcrt.dll advapi32.dll user32.dll gdi32.dll shell32.dll ole32.dll
  oleaut32.dll ws2_32.dll ntdll.dll version.dll shlwapi.dll bcrypt.dll crypt32.dll psapi.dll "

# Functions that Windows 7 lacks. KERNEL32:
lacking=" GetSystemTimePreciseAsFileTime CreateFile2 CopyFile2 GetCurrentThreadStackLimits
  GetOverlappedResultEx PrefetchVirtualMemory SetThreadInformation GetThreadInformation
  SetProcessInformation GetProcessInformation GetProcessMitigationPolicy
  SetProcessMitigationPolicy InitializeSynchronizationBarrier EnterSynchronizationBarrier
  DeleteSynchronizationBarrier WaitOnAddress WakeByAddressSingle WakeByAddressAll
  CreateFileMappingFromApp MapViewOfFileFromApp GetFirmwareType AddDllDirectory
  RemoveDllDirectory SetDefaultDllDirectories ResolveDelayLoadedAPI LoadPackagedLibrary
  GetCurrentPackageId GetCurrentPackageFullName GetCurrentPackageFamilyName
  GetCurrentPackagePath GetPackageFamilyName GetPackageFullName GetPackageId GetPackagePath
  GetMemoryErrorHandlingCapabilities RegisterBadMemoryNotification
  UnregisterBadMemoryNotification GetDynamicTimeZoneInformationEffectiveYears
  EnumDynamicTimeZoneInformation SetThreadpoolTimerEx SetThreadpoolWaitEx
  GetFirmwareEnvironmentVariableExA GetFirmwareEnvironmentVariableExW
  SetFirmwareEnvironmentVariableExA SetFirmwareEnvironmentVariableExW IsNativeVhdBoot
  GetAppContainerNamedObjectPath IsValidNLSVersion
  DiscardVirtualMemory OfferVirtualMemory ReclaimVirtualMemory PssCaptureSnapshot
  SetThreadDescription GetThreadDescription GetSystemCpuSetInformation
  GetProcessDefaultCpuSets SetProcessDefaultCpuSets GetThreadSelectedCpuSets
  SetThreadSelectedCpuSets GetSystemTimeAdjustmentPrecise SetSystemTimeAdjustmentPrecise
  QueryInterruptTime QueryInterruptTimePrecise QueryUnbiasedInterruptTimePrecise
  VirtualAlloc2 VirtualAlloc2FromApp MapViewOfFile2 MapViewOfFile3 MapViewOfFile3FromApp
  CreateFileMapping2 UnmapViewOfFile2 GetTempPath2A GetTempPath2W IsWow64Process2
  GetMachineTypeAttributes GetUserDefaultGeoName SetUserGeoName CompareObjectHandles
  GetIntegratedDisplaySize CreatePseudoConsole ResizePseudoConsole ClosePseudoConsole
  SetProcessDynamicEHContinuationTargets SetProcessDynamicEnforcedCetCompatibleRanges
  GetSystemLeapSecondInformation CreateDirectoryFromAppW CreateFile2FromAppW
  DeleteFileFromAppW CopyFileFromAppW GetFileAttributesExFromAppW MoveFileFromAppW
  AppPolicyGetProcessTerminationMethod AppPolicyGetThreadInitializationType
  AppPolicyGetShowDeveloperDiagnostic AppPolicyGetWindowingModel"
# ADVAPI32, USER32 and ntdll:
lacking+=" EventSetInformation CveEventWrite GetDpiForWindow GetDpiForSystem
  SetProcessDpiAwarenessContext SetThreadDpiAwarenessContext GetSystemMetricsForDpi
  AdjustWindowRectExForDpi EnableNonClientDpiScaling GetPointerType GetPointerInfo
  RtlGetSystemTimePrecise RtlWaitOnAddress RtlWakeAddressSingle RtlWakeAddressAll
  RtlAddGrowableFunctionTable RtlGrowFunctionTable RtlDeleteGrowableFunctionTable
  RtlGetDeviceFamilyInfoEnum RtlIsZeroMemory "

# The version "MAJOR.MINOR" is at most 6.1.
at_most_windows_7() { (( $1 < 6 || ($1 == 6 && $2 <= 1) )); }

# Checks one program; says what is wrong and fails.
check_exe() {
  local exe=$1 name=$2 headers field failed=0
  headers=$(${objdump} -p "${exe}") || { echo "${name}: not a ${arch} Windows program"; return 1; }
  [[ $(${objdump} -f "${exe}") == *"file format ${format}"* && ${headers} =~ Magic[[:space:]]+${magic}[[:space:]] ]] ||
    { echo "${name}: not a ${format} program"; return 1; }
  [[ ${headers} =~ Subsystem[[:space:]]+00000003 ]] || { echo "${name}: not a console program"; failed=1; }
  for field in OSystem Subsystem; do
    local major minor
    major=$(awk -v f="Major${field}Version" '$1 == f { print $2 }' <<<"${headers}")
    minor=$(awk -v f="Minor${field}Version" '$1 == f { print $2 }' <<<"${headers}")
    at_most_windows_7 "${major}" "${minor}" || { echo "${name}: asks for ${field} ${major}.${minor}, later than Windows 7"; failed=1; }
  done
  # The import tables: "DLL Name: X" and under it a line for each function.
  local dll function
  while read -r dll function; do
    if [[ -z ${function} ]]; then
      [[ ${system_dlls} == *" ${dll,,} "* ]] || { echo "${name}: imports ${dll}, not a Windows 7 system DLL"; failed=1; }
    elif [[ " ${lacking} " =~ [[:space:]]${function}[[:space:]] ]]; then
      echo "${name}: imports ${dll}!${function}, which Windows 7 lacks"; failed=1
    fi
  done < <(awk '/^\tDLL Name: / { dll = $3; print dll; next }
                /^$/ { dll = "" }
                dll != "" && /^\t[0-9a-f]+\t/ { print dll, $NF }' <<<"${headers}")
  local count
  count=$(grep -c $'^\tDLL Name: ' <<<"${headers}" || true)
  ((count > 0)) || { echo "${name}: no import table found"; failed=1; }
  ((failed == 0)) && echo "${name}: ${format}, console, Windows 7 or later, imports $(grep $'^\tDLL Name: ' <<<"${headers}" | awk '{print $3}' | paste -sd ' ')"
  return "${failed}"
}

status=0
for file in "$@"; do
  if [[ ${file} == *.zip ]]; then
    unpacked=$(mktemp -d)
    unzip -q -d "${unpacked}" "${file}" '*.exe'
    while IFS= read -r exe; do
      check_exe "${exe}" "$(basename "${file}"):${exe#"${unpacked}"/}" || status=1
    done < <(find "${unpacked}" -name '*.exe' | sort)
    [[ -n $(find "${unpacked}" -name '*.exe') ]] || { echo "${file}: no .exe inside"; status=1; }
    rm -rf "${unpacked}"
  else
    check_exe "${file}" "${file}" || status=1
  fi
done
exit "${status}"
