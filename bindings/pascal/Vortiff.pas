{ Vortiff for Delphi and Free Pascal: the library's three functions, its
  records and constants, and a small safe layer over them.

    Bitmap := VortiffRead('scan.tif');                        whole image
    Bitmap := VortiffRead('scan.tif', 4);                     every 4th row and column
    Bitmap := VortiffReadWindow('scan.tif', 100, 50, 499, 349);
    Bands := TVortiffBandReader.Create('huge.tif', 1 shl 20, True);
    try
      while Bands.Next(Band) do ...                           bottom up, 1 MiB at a time
    finally
      Bands.Free;                                             ends an unfinished band read
    end;
    VortiffStore('copy.tif', Bitmap, True);                   LZW

  The bitmaps hold the image's pixels: files with horizontal differencing
  (Predictor 2, as LZW files from most writers carry it) are undone here for
  whole reads, windows, reductions and bands; the C interface hands such
  samples on as stored. Only 8-bit samples are undone; differencing of 1- or
  4-bit samples is refused (StatusUnsupported).

  The progress callback is a plain stdcall function (TProgressCallback) or a
  method of an object (TVortiffProgressMethod, "of object"), which can hold
  its own state: VortiffRead('scan.tif', 1, Form.OnProgress).

  File names are AnsiStrings in the process's ANSI code page, passed as they
  are. Convert a UnicodeString with VortiffFileName, which raises
  EVortiffName for a character the code page cannot hold, never an implicit
  conversion, which puts '?' or a look-alike in its place and may open
  another file. A name with a NUL, or on Windows a '?' (what a lossy
  conversion leaves), raises EVortiffName too.

  Every failure raises EVortiff, which carries the library's status by name
  and number. The library keeps module-wide state: one call at a time in a
  process, never from inside the progress callback. Windows: Vortiff.dll
  (32-bit for 32-bit programs); Linux: libvortiff.so on the loader's path. }
unit Vortiff;

{$IFDEF FPC}
  {$MODE DELPHI}
{$ENDIF}

interface

uses
  SysUtils;

const
{$IFDEF MSWINDOWS}
  VortiffLibrary = 'Vortiff.dll';
{$ELSE}
  {$IFDEF FPC}
  VortiffLibrary = 'vortiff';  { linked as -lvortiff }
  {$ELSE}
  VortiffLibrary = 'libvortiff.so';
  {$ENDIF}
{$ENDIF}

  { Status codes: the result of ReadTIFF and StoreTIFF. A new code is one
    constant here and one line of StatusNames below. }
  StatusOk = 0;
  StatusFieldConflict = 1;
  StatusShortTransfer = 2;
  StatusNoMemory = 3;
  StatusUnsupported = 4;
  StatusMalformed = 5;
  StatusDataExhausted = 6;
  StatusBadCodeStream = 7;
  StatusOpenFailed = 10;
  StatusBadReduction = 11;
  StatusWrongSequence = 12;
  StatusModeRefused = 13;
  StatusBufferTooSmall = 14;
  StatusPartMismatch = 15;
  StatusBadStoreMode = 16;
  StatusGroup3Fax = 17;
  StatusGroup4Fax = 18;
  StatusPredictorReduced = 19;
  StatusImageTooLarge = 20;
  StatusCancelled = 30;
  StatusMoreToCome = 100;
  StatusCloseRequest = 200; { internal: a call with a nil Header returns 0 }

  { ReadTIFF modes. }
  ModeQuery = 0;
  ModeTopDown = 1;
  ModeBottomUp = 2;
  ModeNextBand = 3;
  ModeWindow = 4;

  { StoreTIFF modes: compression, and whether more parts follow. }
  StoreUncompressed = 0;
  StoreLzw = 1;
  StoreUncompressedMoreParts = 100;
  StoreLzwMoreParts = 101;

  { The header and the largest colour table (256 entries). }
  VortiffHeaderBufferSize = 40 + 256 * 4;

type
  TVortiffStatusName = record
    Code: Cardinal;
    Name: string;
  end;

const
  StatusNames: array[0..21] of TVortiffStatusName = (
    (Code: StatusOk; Name: 'StatusOk'),
    (Code: StatusFieldConflict; Name: 'StatusFieldConflict'),
    (Code: StatusShortTransfer; Name: 'StatusShortTransfer'),
    (Code: StatusNoMemory; Name: 'StatusNoMemory'),
    (Code: StatusUnsupported; Name: 'StatusUnsupported'),
    (Code: StatusMalformed; Name: 'StatusMalformed'),
    (Code: StatusDataExhausted; Name: 'StatusDataExhausted'),
    (Code: StatusBadCodeStream; Name: 'StatusBadCodeStream'),
    (Code: StatusOpenFailed; Name: 'StatusOpenFailed'),
    (Code: StatusBadReduction; Name: 'StatusBadReduction'),
    (Code: StatusWrongSequence; Name: 'StatusWrongSequence'),
    (Code: StatusModeRefused; Name: 'StatusModeRefused'),
    (Code: StatusBufferTooSmall; Name: 'StatusBufferTooSmall'),
    (Code: StatusPartMismatch; Name: 'StatusPartMismatch'),
    (Code: StatusBadStoreMode; Name: 'StatusBadStoreMode'),
    (Code: StatusGroup3Fax; Name: 'StatusGroup3Fax'),
    (Code: StatusGroup4Fax; Name: 'StatusGroup4Fax'),
    (Code: StatusPredictorReduced; Name: 'StatusPredictorReduced'),
    (Code: StatusImageTooLarge; Name: 'StatusImageTooLarge'),
    (Code: StatusCancelled; Name: 'StatusCancelled'),
    (Code: StatusMoreToCome; Name: 'StatusMoreToCome'),
    (Code: StatusCloseRequest; Name: 'StatusCloseRequest'));

  ModeNames: array[0..4] of TVortiffStatusName = (
    (Code: ModeQuery; Name: 'ModeQuery'),
    (Code: ModeTopDown; Name: 'ModeTopDown'),
    (Code: ModeBottomUp; Name: 'ModeBottomUp'),
    (Code: ModeNextBand; Name: 'ModeNextBand'),
    (Code: ModeWindow; Name: 'ModeWindow'));

type
  TTIFFDotRange = packed record
    Low: Word;   { component value of a 0 % dot }
    High: Word;  { component value of a 100 % dot }
  end;

  { 20 bytes: filled by ReadTIFF, passed by value (five slots) to StoreTIFF. }
  TTIFFExtraInfo = packed record
    Separated: Byte;  { 1 for a four-ink (CMYK) image }
    Reserved: Byte;
    DotRange: array[0..3] of TTIFFDotRange;
    Predictor: Word;  { 1 none, 2 horizontal differencing (never undone by the reader) }
  end;
  PTIFFExtraInfo = ^TTIFFExtraInfo;

  { The 40-byte Windows BITMAPINFOHEADER. }
  TVortiffBitmapInfoHeader = packed record
    biSize: Cardinal;
    biWidth: LongInt;
    biHeight: LongInt;
    biPlanes: Word;
    biBitCount: Word;
    biCompression: Cardinal;
    biSizeImage: Cardinal;
    biXPelsPerMeter: LongInt;
    biYPelsPerMeter: LongInt;
    biClrUsed: Cardinal;
    biClrImportant: Cardinal;
  end;

  TVortiffRgbQuad = packed record
    rgbBlue: Byte;
    rgbGreen: Byte;
    rgbRed: Byte;
    rgbReserved: Byte;
  end;

  { The host's progress callback: the share done; return 0 to stop (StatusCancelled). }
  TProgressCallback = function(Fraction: Single): Byte; stdcall;
  { The same as a method, which can reach its object's state: return False to stop. }
  TVortiffProgressMethod = function(Fraction: Single): Boolean of object;

  { The three functions' types, which the declarations below must match. }
  TReadTIFF = function(FileName: PAnsiChar; Mode: Cardinal; Reduction: LongInt; var BufferSize: LongInt;
    var ExtraInfo: TTIFFExtraInfo; Header: Pointer; Bits: Pointer; Progress: TProgressCallback): Cardinal; stdcall;
  TStoreTIFF = function(FileName: PAnsiChar; Mode: Cardinal; ExtraInfo: TTIFFExtraInfo; Header: Pointer;
    Bits: Pointer; Progress: TProgressCallback): Cardinal; stdcall;
  TSetTIFFWindow = procedure(FirstColumn: Cardinal; FirstRow: Cardinal; LastColumn: Cardinal;
    LastRow: Cardinal); stdcall;

{ Header receives the 40-byte header and the colour table (1,064 bytes at
  most); a nil Header is a close request. }
function ReadTIFF(FileName: PAnsiChar; Mode: Cardinal; Reduction: LongInt; var BufferSize: LongInt;
  var ExtraInfo: TTIFFExtraInfo; Header: Pointer; Bits: Pointer; Progress: TProgressCallback): Cardinal; stdcall;
  external VortiffLibrary name 'ReadTIFF';
function StoreTIFF(FileName: PAnsiChar; Mode: Cardinal; ExtraInfo: TTIFFExtraInfo; Header: Pointer;
  Bits: Pointer; Progress: TProgressCallback): Cardinal; stdcall;
  external VortiffLibrary name 'StoreTIFF';
procedure SetTIFFWindow(FirstColumn: Cardinal; FirstRow: Cardinal; LastColumn: Cardinal;
  LastRow: Cardinal); stdcall;
  external VortiffLibrary name 'SetTIFFWindow';

type
  { A call that the library refused or that failed. }
  EVortiff = class(Exception)
  public
    Status: Cardinal;
    StatusName: string;
    constructor CreateStatus(AStatus: Cardinal; const What: string);
  end;

  { A file name that cannot go to the library as it is; it is not opened (StatusOpenFailed). }
  EVortiffName = class(EVortiff);

  TVortiffPalette = array of TVortiffRgbQuad;

  { A device-independent bitmap: header, colour table, bottom-up rows padded to 4 bytes. }
  TVortiffBitmap = record
    Header: TVortiffBitmapInfoHeader;
    Palette: TVortiffPalette;
    Bits: TBytes;
    Extra: TTIFFExtraInfo;
  end;

  { A band read: Next delivers the bands one by one; Free ends a read left unfinished. }
  TVortiffBandReader = class
  private
    FFileName: AnsiString;
    FHeader: array[0..VortiffHeaderBufferSize - 1] of Byte;
    FBits: TBytes;
    FExtra: TTIFFExtraInfo;
    FProgress: TProgressCallback;
    FMethod: TVortiffProgressMethod;
    FMode: Cardinal;
    FOpen: Boolean;
    FDone: Boolean;
  public
    constructor Create(const FileName: AnsiString; BufferSize: LongInt; BottomUp: Boolean;
      Progress: TProgressCallback = nil); overload;
    constructor Create(const FileName: AnsiString; BufferSize: LongInt; BottomUp: Boolean;
      Progress: TVortiffProgressMethod); overload;
    destructor Destroy; override;
    function Next(out Band: TVortiffBitmap): Boolean;
  end;

function VortiffStatusName(Status: Cardinal): string;
function VortiffRowStride(BitCount, Width: LongInt): LongInt;
{ The image's header and extra info, and the bytes of rows a read at this reduction needs. }
function VortiffQuery(const FileName: AnsiString; out BufferSize: LongInt; Reduction: LongInt = 1): TVortiffBitmap;
{ The whole image sub-sampled by Reduction (1 to 1,000). }
function VortiffRead(const FileName: AnsiString; Reduction: LongInt = 1;
  Progress: TProgressCallback = nil): TVortiffBitmap; overload;
function VortiffRead(const FileName: AnsiString; Reduction: LongInt;
  Progress: TVortiffProgressMethod): TVortiffBitmap; overload;
{ Only the rectangle (0-based, inclusive), clipped to the image. }
function VortiffReadWindow(const FileName: AnsiString; FirstColumn, FirstRow, LastColumn, LastRow: LongInt;
  Progress: TProgressCallback = nil): TVortiffBitmap; overload;
function VortiffReadWindow(const FileName: AnsiString; FirstColumn, FirstRow, LastColumn, LastRow: LongInt;
  Progress: TVortiffProgressMethod): TVortiffBitmap; overload;
{ Stores the bitmap, LZW-compressed or not; 32-bit bitmaps keep Extra's dot range. }
procedure VortiffStore(const FileName: AnsiString; const Bitmap: TVortiffBitmap; Lzw: Boolean;
  Progress: TProgressCallback = nil); overload;
procedure VortiffStore(const FileName: AnsiString; const Bitmap: TVortiffBitmap; Lzw: Boolean;
  Progress: TVortiffProgressMethod); overload;
{ A UnicodeString name in the ANSI code page; EVortiffName when the code page cannot hold it. }
function VortiffFileName(const Name: UnicodeString): AnsiString;
{ Ends an open band read (a close request). }
procedure VortiffCloseRead;

implementation

{$IFDEF MSWINDOWS}
uses
  Windows;
{$ENDIF}

threadvar
  { The method that ProgressTrampoline calls for the read or store running on this thread. }
  CurrentMethod: TVortiffProgressMethod;
  { An exception that the method raised; it must not unwind through the library. }
  MethodError: TObject;

constructor EVortiff.CreateStatus(AStatus: Cardinal; const What: string);
begin
  Status := AStatus;
  StatusName := VortiffStatusName(AStatus);
  inherited Create(What + ': ' + StatusName + ' (' + IntToStr(AStatus) + ')');
end;

function VortiffStatusName(Status: Cardinal): string;
var
  I: Integer;
begin
  for I := Low(StatusNames) to High(StatusNames) do
    if StatusNames[I].Code = Status then
    begin
      Result := StatusNames[I].Name;
      Exit;
    end;
  Result := 'status ' + IntToStr(Status);
end;

function VortiffRowStride(BitCount, Width: LongInt): LongInt;
begin
  Result := LongInt((Int64(BitCount) * Width + 31) div 32 * 4);
end;

function PaletteEntries(BitCount: LongInt): LongInt;
begin
  if BitCount <= 8 then
    Result := 1 shl BitCount
  else
    Result := 0;
end;

procedure Check(Status: Cardinal; const What: string);
begin
  if (Status <> StatusOk) and (Status <> StatusMoreToCome) then
    raise EVortiff.CreateStatus(Status, What);
end;

{ The bitmap that a read left in the header buffer and the rows. }
function Delivered(const Header: array of Byte; const Bits: TBytes; const Extra: TTIFFExtraInfo): TVortiffBitmap;
var
  Used: Int64;
begin
  Result := Default(TVortiffBitmap);
  Move(Header[0], Result.Header, SizeOf(Result.Header));
  SetLength(Result.Palette, PaletteEntries(Result.Header.biBitCount));
  if Length(Result.Palette) > 0 then
    Move(Header[40], Result.Palette[0], Length(Result.Palette) * SizeOf(TVortiffRgbQuad));
  Used := Int64(VortiffRowStride(Result.Header.biBitCount, Result.Header.biWidth)) * Result.Header.biHeight;
  if Used < 0 then
    Used := 0;
  SetLength(Result.Bits, Used);
  if Used > 0 then
    Move(Bits[0], Result.Bits[0], Used);
  Result.Extra := Extra;
end;

procedure CheckName(const FileName: AnsiString);
begin
  { PAnsiChar stops at a NUL: the library would open the name before it. }
  if Pos(#0, FileName) > 0 then
    raise EVortiffName.CreateStatus(StatusOpenFailed, 'the file name holds a NUL character');
{$IFDEF MSWINDOWS}
  { No Windows name holds '?': it is what a lossy conversion left. }
  if Pos('?', FileName) > 0 then
    raise EVortiffName.CreateStatus(StatusOpenFailed, 'the file name ' + string(FileName) +
      ' holds "?": convert names with VortiffFileName');
{$ENDIF}
end;

function VortiffFileName(const Name: UnicodeString): AnsiString;
{$IFDEF MSWINDOWS}
const
  NoBestFitChars = $400; { WC_NO_BEST_FIT_CHARS }
var
  Size: LongInt;
  Lossy: BOOL;
begin
  Result := '';
  if Name = '' then
    Exit;
  Lossy := False;
  { No best fit: a character the code page lacks is reported, never mapped to a look-alike. }
  Size := WideCharToMultiByte(CP_ACP, NoBestFitChars, PWideChar(Name), Length(Name), nil, 0, nil, @Lossy);
  if (Size > 0) and not Lossy then
  begin
    SetLength(Result, Size);
    WideCharToMultiByte(CP_ACP, NoBestFitChars, PWideChar(Name), Length(Name), PAnsiChar(Result), Size,
      nil, @Lossy);
  end;
  if (Size <= 0) or Lossy then
    raise EVortiffName.CreateStatus(StatusOpenFailed, 'the file name ' + string(UTF8Encode(Name)) +
      ' has characters that the ANSI code page cannot hold');
end;
{$ELSE}
var
  I: LongInt;
  C: Word;
begin
  { Names are UTF-8 here: every character fits, but an unpaired surrogate is no character. }
  I := 1;
  while I <= Length(Name) do
  begin
    C := Word(Name[I]);
    if (C >= $D800) and (C <= $DBFF) and (I < Length(Name)) and (Word(Name[I + 1]) >= $DC00) and
      (Word(Name[I + 1]) <= $DFFF) then
      Inc(I)
    else if (C >= $D800) and (C <= $DFFF) then
      raise EVortiffName.CreateStatus(StatusOpenFailed, 'the file name holds an unpaired surrogate');
    Inc(I);
  end;
  Result := UTF8Encode(Name);
end;
{$ENDIF}

function QueryStatus(const FileName: AnsiString; Reduction: LongInt; out BufferSize: LongInt;
  out Info: TVortiffBitmap): Cardinal;
var
  Header: array[0..VortiffHeaderBufferSize - 1] of Byte;
begin
  CheckName(FileName);
  Info := Default(TVortiffBitmap);
  BufferSize := 0;
  FillChar(Header, SizeOf(Header), 0);
  Result := ReadTIFF(PAnsiChar(FileName), ModeQuery, Reduction, BufferSize, Info.Extra, @Header[0], nil, nil);
  Move(Header[0], Info.Header, SizeOf(Info.Header));
end;

function VortiffQuery(const FileName: AnsiString; out BufferSize: LongInt; Reduction: LongInt): TVortiffBitmap;
begin
  Check(QueryStatus(FileName, Reduction, BufferSize, Result), 'query ' + string(FileName));
end;

{ Each 8-bit sample was stored as its difference from the same channel's
  sample one pixel to the left, modulo 256; adding along the row, left to
  right, gives the samples back. }
procedure Undo(var Bitmap: TVortiffBitmap);
var
  Channels, Used, Stride, Y, I: LongInt;
begin
  if Bitmap.Extra.Predictor <> 2 then
    Exit;
  Channels := Bitmap.Header.biBitCount div 8;
  Used := Bitmap.Header.biWidth * Channels;
  Stride := VortiffRowStride(Bitmap.Header.biBitCount, Bitmap.Header.biWidth);
  for Y := 0 to Bitmap.Header.biHeight - 1 do
    for I := Y * Stride + Channels to Y * Stride + Used - 1 do
      Bitmap.Bits[I] := Byte(Bitmap.Bits[I] + Bitmap.Bits[I - Channels]);
  Bitmap.Extra.Predictor := 1;
end;

procedure CheckUndoable(const Bitmap: TVortiffBitmap; const FileName: AnsiString);
begin
  if (Bitmap.Extra.Predictor = 2) and (Bitmap.Header.biBitCount < 8) then
    raise EVortiff.CreateStatus(StatusUnsupported, 'read ' + string(FileName) + ': horizontal differencing of ' +
      IntToStr(Bitmap.Header.biBitCount) + '-bit samples is not undone');
end;

{ The bitmap without its first columns (8 bits per pixel or more). }
function CropLeft(const Wide: TVortiffBitmap; Columns: LongInt): TVortiffBitmap;
var
  Pixel, WideStride, Stride, Y: LongInt;
begin
  Result := Wide;
  Result.Bits := nil;
  Pixel := Wide.Header.biBitCount div 8;
  Result.Header.biWidth := Wide.Header.biWidth - Columns;
  WideStride := VortiffRowStride(Wide.Header.biBitCount, Wide.Header.biWidth);
  Stride := VortiffRowStride(Result.Header.biBitCount, Result.Header.biWidth);
  SetLength(Result.Bits, Stride * Result.Header.biHeight);
  FillChar(Result.Bits[0], Length(Result.Bits), 0);
  for Y := 0 to Result.Header.biHeight - 1 do
    Move(Wide.Bits[Y * WideStride + Columns * Pixel], Result.Bits[Y * Stride], Result.Header.biWidth * Pixel);
end;

function ReadOnce(const FileName: AnsiString; Mode: Cardinal; Reduction, Size: LongInt;
  Progress: TProgressCallback): TVortiffBitmap;
var
  Header: array[0..VortiffHeaderBufferSize - 1] of Byte;
  Bits: TBytes;
  Extra: TTIFFExtraInfo;
begin
  SetLength(Bits, Size + 1);
  FillChar(Header, SizeOf(Header), 0);
  FillChar(Extra, SizeOf(Extra), 0); { the reserved byte is never written }
  Check(ReadTIFF(PAnsiChar(FileName), Mode, Reduction, Size, Extra, @Header[0], @Bits[0], Progress),
    'read ' + string(FileName));
  Result := Delivered(Header, Bits, Extra);
  Undo(Result);
end;

const
  { Largest band buffer of a reduced read of a differenced file. }
  ReducedBandBytes = 16 shl 20;

{ A reduction of a differenced file, which the C interface refuses: the
  whole image in bands (each undone), then every Reduction-th row and column. }
function ReadReducedUndone(const FileName: AnsiString; Reduction: LongInt;
  Progress: TProgressCallback): TVortiffBitmap;
var
  Info, Band: TVortiffBitmap;
  Size, Stride, Pixel, OutStride, Buffer, Y, R, X, Target, Source: LongInt;
  Status: Cardinal;
  Bands: TVortiffBandReader;
begin
  Status := QueryStatus(FileName, 1, Size, Info);
  if Status <> StatusImageTooLarge then
    Check(Status, 'query ' + string(FileName));
  CheckUndoable(Info, FileName);
  Stride := VortiffRowStride(Info.Header.biBitCount, Info.Header.biWidth);
  Pixel := Info.Header.biBitCount div 8;
  Buffer := ReducedBandBytes div Stride * Stride;
  if Int64(Stride) * Info.Header.biHeight < Buffer then
    Buffer := Stride * Info.Header.biHeight;
  if Buffer < Stride then
    Buffer := Stride;
  Result := Info;
  Result.Header.biWidth := (Info.Header.biWidth - 1) div Reduction + 1;
  Result.Header.biHeight := (Info.Header.biHeight - 1) div Reduction + 1;
  OutStride := VortiffRowStride(Result.Header.biBitCount, Result.Header.biWidth);
  SetLength(Result.Bits, OutStride * Result.Header.biHeight);
  FillChar(Result.Bits[0], Length(Result.Bits), 0);
  Y := 0;
  Bands := TVortiffBandReader.Create(FileName, Buffer, False, Progress);
  try
    while Bands.Next(Band) do
    begin
      Result.Palette := Band.Palette;
      Result.Extra := Band.Extra;
      for R := Band.Header.biHeight - 1 downto 0 do
      begin
        if Y mod Reduction = 0 then
        begin
          Target := (Result.Header.biHeight - 1 - Y div Reduction) * OutStride;
          Source := R * VortiffRowStride(Band.Header.biBitCount, Band.Header.biWidth);
          for X := 0 to Result.Header.biWidth - 1 do
            Move(Band.Bits[Source + X * Reduction * Pixel], Result.Bits[Target + X * Pixel], Pixel);
        end;
        Inc(Y);
      end;
    end;
  finally
    Bands.Free;
  end;
end;

function VortiffRead(const FileName: AnsiString; Reduction: LongInt; Progress: TProgressCallback): TVortiffBitmap;
var
  Info: TVortiffBitmap;
  Size: LongInt;
  Status: Cardinal;
begin
  Status := QueryStatus(FileName, Reduction, Size, Info);
  if Status = StatusPredictorReduced then
    Exit(ReadReducedUndone(FileName, Reduction, Progress));
  Check(Status, 'query ' + string(FileName));
  CheckUndoable(Info, FileName);
  Result := ReadOnce(FileName, ModeTopDown, Reduction, Size, Progress);
end;

function VortiffReadWindow(const FileName: AnsiString; FirstColumn, FirstRow, LastColumn, LastRow: LongInt;
  Progress: TProgressCallback): TVortiffBitmap;
var
  Info: TVortiffBitmap;
  Size, CropColumns: LongInt;
begin
  { A window, clipped to the image, never needs more than the whole image. }
  Check(QueryStatus(FileName, 1, Size, Info), 'query ' + string(FileName));
  CheckUndoable(Info, FileName);
  CropColumns := 0;
  { Differencing runs from column 0: such a window is read from there and cropped. }
  if (Info.Extra.Predictor = 2) and (FirstColumn > 0) and (FirstColumn <= LastColumn) and
    (FirstColumn < Info.Header.biWidth) and (FirstRow >= 0) and (FirstRow <= LastRow) and
    (FirstRow < Info.Header.biHeight) then
    CropColumns := FirstColumn;
  SetTIFFWindow(Cardinal(FirstColumn - CropColumns), Cardinal(FirstRow), Cardinal(LastColumn), Cardinal(LastRow));
  Result := ReadOnce(FileName, ModeWindow, 1, Size, Progress);
  if CropColumns > 0 then
    Result := CropLeft(Result, CropColumns);
end;

procedure VortiffStore(const FileName: AnsiString; const Bitmap: TVortiffBitmap; Lzw: Boolean;
  Progress: TProgressCallback);
var
  Header: array[0..VortiffHeaderBufferSize - 1] of Byte;
  Needed: Int64;
  Entries: LongInt;
  Mode: Cardinal;
  Spare: Byte;
  Bits: Pointer;
begin
  CheckName(FileName);
  Needed := 0;
  if (Bitmap.Header.biWidth > 0) and (Bitmap.Header.biHeight > 0) then
    Needed := (Int64(Bitmap.Header.biBitCount) * Bitmap.Header.biWidth + 31) div 32 * 4 * Bitmap.Header.biHeight;
  { The library would read past the end of the rows. }
  if Length(Bitmap.Bits) < Needed then
    raise EArgumentException.Create('the bitmap holds fewer bytes of rows than its header needs');
  FillChar(Header, SizeOf(Header), 0);
  Move(Bitmap.Header, Header[0], SizeOf(Bitmap.Header));
  Entries := PaletteEntries(Bitmap.Header.biBitCount);
  if Entries > Length(Bitmap.Palette) then
    Entries := Length(Bitmap.Palette);
  if Entries > 0 then
    Move(Bitmap.Palette[0], Header[40], Entries * SizeOf(TVortiffRgbQuad));
  if Lzw then
    Mode := StoreLzw
  else
    Mode := StoreUncompressed;
  Bits := @Spare;
  if Length(Bitmap.Bits) > 0 then
    Bits := @Bitmap.Bits[0];
  Check(StoreTIFF(PAnsiChar(FileName), Mode, Bitmap.Extra, @Header[0], Bits, Progress), 'store ' + string(FileName));
end;

{ The library's callback for a method: calls the method of this thread's
  running call, and keeps what it raises from unwinding through the library. }
function ProgressTrampoline(Fraction: Single): Byte; stdcall;
begin
  Result := 0;
  if MethodError <> nil then
    Exit;
  try
    if CurrentMethod(Fraction) then
      Result := 1;
  except
    MethodError := AcquireExceptionObject;
  end;
end;

{ Runs before and after a call with a method: the previous method comes back,
  so that a call refused from inside a callback leaves the running one intact. }
function EnterMethod(Method: TVortiffProgressMethod): TVortiffProgressMethod;
begin
  Result := CurrentMethod;
  CurrentMethod := Method;
  MethodError := nil;
end;

procedure LeaveMethod(Saved: TVortiffProgressMethod);
var
  Error: TObject;
begin
  CurrentMethod := Saved;
  Error := MethodError;
  MethodError := nil;
  if Error <> nil then
    raise Error;
end;

function TrampolineFor(Method: TVortiffProgressMethod): TProgressCallback;
begin
  if Assigned(Method) then
    Result := ProgressTrampoline
  else
    Result := nil;
end;

function VortiffRead(const FileName: AnsiString; Reduction: LongInt;
  Progress: TVortiffProgressMethod): TVortiffBitmap;
var
  Saved: TVortiffProgressMethod;
begin
  Saved := EnterMethod(Progress);
  try
    Result := VortiffRead(FileName, Reduction, TrampolineFor(Progress));
  finally
    LeaveMethod(Saved);
  end;
end;

function VortiffReadWindow(const FileName: AnsiString; FirstColumn, FirstRow, LastColumn, LastRow: LongInt;
  Progress: TVortiffProgressMethod): TVortiffBitmap;
var
  Saved: TVortiffProgressMethod;
begin
  Saved := EnterMethod(Progress);
  try
    Result := VortiffReadWindow(FileName, FirstColumn, FirstRow, LastColumn, LastRow, TrampolineFor(Progress));
  finally
    LeaveMethod(Saved);
  end;
end;

procedure VortiffStore(const FileName: AnsiString; const Bitmap: TVortiffBitmap; Lzw: Boolean;
  Progress: TVortiffProgressMethod);
var
  Saved: TVortiffProgressMethod;
begin
  Saved := EnterMethod(Progress);
  try
    VortiffStore(FileName, Bitmap, Lzw, TrampolineFor(Progress));
  finally
    LeaveMethod(Saved);
  end;
end;

procedure VortiffCloseRead;
var
  Size: LongInt;
  Extra: TTIFFExtraInfo;
begin
  Size := 0;
  FillChar(Extra, SizeOf(Extra), 0);
  ReadTIFF(nil, ModeNextBand, 1, Size, Extra, nil, nil, nil);
end;

constructor TVortiffBandReader.Create(const FileName: AnsiString; BufferSize: LongInt; BottomUp: Boolean;
  Progress: TProgressCallback);
begin
  inherited Create;
  CheckName(FileName);
  FFileName := FileName;
  if BufferSize < 1 then
    BufferSize := 1;
  SetLength(FBits, BufferSize);
  FProgress := Progress;
  if BottomUp then
    FMode := ModeBottomUp
  else
    FMode := ModeTopDown;
end;

constructor TVortiffBandReader.Create(const FileName: AnsiString; BufferSize: LongInt; BottomUp: Boolean;
  Progress: TVortiffProgressMethod);
begin
  Create(FileName, BufferSize, BottomUp, TrampolineFor(Progress));
  FMethod := Progress;
end;

destructor TVortiffBandReader.Destroy;
begin
  if FOpen then
    VortiffCloseRead;
  inherited Destroy;
end;

function TVortiffBandReader.Next(out Band: TVortiffBitmap): Boolean;
var
  Size: LongInt;
  Status: Cardinal;
  Saved: TVortiffProgressMethod;
begin
  Result := not FDone;
  if FDone then
    Exit;
  Size := Length(FBits);
  { Only a reader made with a method sets one: a plain callback may be the
    trampoline of an enclosing call's method. }
  Saved := nil;
  if Assigned(FMethod) then
    Saved := EnterMethod(FMethod);
  try
    Status := ReadTIFF(PAnsiChar(FFileName), FMode, 1, Size, FExtra, @FHeader[0], @FBits[0], FProgress);
    { A failure ends the read in the library as well. }
    FOpen := Status = StatusMoreToCome;
    FDone := not FOpen;
    FMode := ModeNextBand;
  finally
    if Assigned(FMethod) then
      LeaveMethod(Saved);
  end;
  Check(Status, 'read ' + string(FFileName));
  Band := Delivered(FHeader, FBits, FExtra);
  CheckUndoable(Band, FFileName);
  Undo(Band);
end;

end.
