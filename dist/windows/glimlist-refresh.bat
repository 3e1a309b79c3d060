@echo off
rem glimlist-refresh.bat: node 1's bulletin of today's uploads, replaced whole and only after
rem a good run. glimlist makes it under the staging name beside the shown bulletin, the same
rem name with the extension $$$ (NEWFILES.$$$ for NEWFILES.BBS), and MOVE /Y renames that
rem over the shown one only when glimlist ends with exit code 0: a caller always reads a
rem whole bulletin, and a failed run leaves the one the callers see as it was. Set the names
rem below (DOS names, as the host has them); the Task Scheduler runs it (docs\windows.md).
setlocal
set NODE=1
set SYSTEM=C:\BBS
set GLIMLIST_DRIVE_C=D:\dosbox\c
set BULLETIN=C:\BBS\GEN\NEWFILES.BBS
set HEADER=C:\BBS\GEN\NEWHEAD.ANS
rem The glimlist.exe beside this file.
set GLIMLIST=%~dp0glimlist.exe

for %%F in ("%BULLETIN%") do set STAGING=%%~dpnF.$$$
if /i "%STAGING%"=="%BULLETIN%" (echo %BULLETIN% has the staging extension $$$ itself: name it otherwise & exit /b 2)
call :windows_name "%BULLETIN%" SHOWN_FILE
call :windows_name "%STAGING%" STAGING_FILE
rem No quotes around the names: glimlist takes every character but spaces as a name's own.
"%GLIMLIST%" %NODE% %STAGING% %HEADER%
set STATUS=%ERRORLEVEL%
if not "%STATUS%"=="0" goto failed
move /y "%STAGING_FILE%" "%SHOWN_FILE%" >nul
if errorlevel 1 goto not_moved
exit /b 0

:failed
echo glimlist ended with %STATUS%: %SHOWN_FILE% is left as it was, %STAGING_FILE% as far as glimlist got
exit /b %STATUS%

:not_moved
echo %SHOWN_FILE% could not be replaced (open without sharing?): the next run replaces it
exit /b 1

rem The file on this machine for the host's DOS name %1, its drive letter mapped through
rem GLIMLIST_DRIVE_<X> as glimlist maps it, in the variable named %2.
:windows_name
set "NAME=%~1"
set "%2=%NAME%"
if not "%NAME:~1,1%"==":" goto :eof
set "ROOT="
call set "ROOT=%%GLIMLIST_DRIVE_%NAME:~0,1%%%"
if defined ROOT set "%2=%ROOT%%NAME:~2%"
goto :eof
